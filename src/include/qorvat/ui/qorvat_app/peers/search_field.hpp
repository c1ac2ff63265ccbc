#pragma once
// The Ready screen's search field handing its handle to the add-friend flow.

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::peers {

// The add-friend flow on the field's text; nothing without the field.
void add_friend(QorvatApp& app);

// Gives the search field's Enter its action (add_friend), unless a test gave another.
void fill_search_seams(QorvatApp& app);

}  // namespace qorvat::ui::peers
