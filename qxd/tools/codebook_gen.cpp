// Writes the text codebook: one prefix code per Unicode scalar value, as a C++
// source holding its bytes, which the library compiles in.
//
// The codebook is part of the document format, so this program must produce the
// same bytes forever: every choice below is fixed (lists, order, a seeded shuffle
// written out here, no library randomness). A test pins the bytes' hash.
//
// Usage: codebook_gen OUTPUT.cpp

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void die(const std::string& m) {
  std::fprintf(stderr, "codebook_gen: %s\n", m.c_str());
  std::exit(1);
}

bool is_scalar(std::uint32_t c) { return c < 0x110000 && !(c >= 0xD800 && c <= 0xDFFF); }

std::vector<std::uint32_t> utf8_chars(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::uint32_t c;
    int n;
    if (b < 0x80) { c = b; n = 1; }
    else if (b < 0xE0) { c = b & 0x1F; n = 2; }
    else if (b < 0xF0) { c = b & 0x0F; n = 3; }
    else { c = b & 0x07; n = 4; }
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// How many characters take each code length.
const std::map<int, std::uint32_t> histogram = {
    {3, 1},   {4, 1},   {5, 7},   {6, 8},   {7, 10},  {8, 20},  {9, 40},
    {10, 49}, {11, 116}, {12, 101}, {13, 228}, {14, 64}, {15, 20}, {16, 16},
    {17, 14}, {18, 7},  {19, 6},  {20, 4},  {23, 104712}, {24, 1006640}};

struct Pin {
  std::uint32_t cp;
  const char* bits;
};

// Codes fixed by the format's reference rows.
const Pin pins[] = {
    {0x20, "001"},          {0x65, "0110"},          {0x74, "10100"},
    {0x61, "11101"},        {0x2E, "000101"},        {0x7684, "010011"},
    {0x0A, "1011110"},      {0x45, "00000100"},      {0x430, "01011001"},
    {0x41, "110000001"},    {0x30, "111000010"},     {0xE9, "1001111111"},
    {0x4E2D, "1100000000"}, {0x1F600, "101110100010"},
    {0x09, "111101101110001110101110"},
    {0x00, "111111100000010110010101"},
    {0xFFFD, "111101111011101101001011"},
    {0x382EE, "00000000000000000000000"},
};

// The characters with codes of at most 8 bits, after the pinned ones, most frequent first.
const char* const tier_one = "oinsrhldcu一mfpgwy,о是bvkTSIеинтсрв不了のाا";

// The rest of the short-code set, in priority order (most frequent first).
std::vector<std::uint32_t> short_rest() {
  std::vector<std::uint32_t> v;
  auto add = [&](std::uint32_t c) { v.push_back(c); };
  auto range = [&](std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t c = a; c <= b; ++c) add(c);
  };
  auto text = [&](std::string_view s) {
    for (auto c : utf8_chars(s)) add(c);
  };
  text("jxqzCMADPBRLNEGHFWOJUKVYZXQ0123456789");
  text("'\"-:;!?()/&@#$%*+=<>[]{}_|~`\\\n");
  range(0x410, 0x44F);
  text("Ёёіїєґ ІЇЄҐ");
  std::string_view cjk = "中的在有人我他这个们来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之年过发后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本前开但因只从想实日军者意无力它与长把机十民第公此已工使情明性知全三又关点正业外将两高间由问很最重并物手应战向头文体政美相见被利什二等产或新己制身果加西斯月话合回特代内信表化老给世位次度门任常先海通教儿原东声提立及比员解水名真论处走义各入几口认条平系气题活尔更别打女变四神总何电数安少报才结反受目太量再感建务做接必场件计管期市直德资命山金指克许统区保至队形社便空决治展马科司五基眼书非则听白却界达光放强即像难且权思王象完设式色路记南品住告类求据程北边死张该交规万取拉格望觉术领共确传师观清今切院让识候带导争运笑飞风步改收根干造言联持组每济车亲极林服快办议往元英士证近失转夫令准布始怎呢存未远叫台单影具罗字爱击流备兵连调深商算质团集百需价花党华城石级整府离况亚请技际约示复病息究线似官火断精满支视消越器容照须九增研写称企八功吗包片史委乎查轻易早曾除农找装广显吧阿李标谈吃图念六引历首医局突专费号尽另周较注语仅考落青随选列武红响虽推势参希古众构房半节土投某案黑维革划敌致陈律足态护七兴派孩验责营星够章音跟志底站严巴例防族供效续施留讲型料终答紧黄绝奇察母京段依批群项故按河米围江织害斗双境客纪采举杀攻父苏密低朝友诉止细愿千值仍男钱破网热助倒育属坐帝限船脸职速刻乐否刚威毛状率甚独球般普怕弹校苦创假久错承印晚兰试股拿脑预谁益阳若哪微尼继送急血惊伤素药适波夜省初喜卫源食险待述陆习置居劳财环排福纳欢雷警获模充负云停木游龙树疑层冷洲冲射略范竟句室异激汉村哈策演简卡罪判担州静退既衣您宗积余痛检差富灯历";
  text(cjk.substr(0, 3 * 44));  // the most frequent ideographs
  for (std::uint32_t c = 0xC0; c <= 0xFF; ++c) {
    if (c != 0xD7 && c != 0xF7) add(c);  // letters, not the two signs
  }
  text("ąćęłńśźżĄĆĘŁŃŚŹŻčďěňřšťůžČŘŠŽğşıİőűœŒ");
  range(0x3041, 0x3093);
  range(0x30A1, 0x30F3);
  add(0x30FC);
  text("이다는의에하고을가기한지서로사도를나리자어수요그아니있우해것들");
  range(0x621, 0x63A);
  range(0x640, 0x64A);
  text("یکپچگ");
  range(0x901, 0x939);
  range(0x93C, 0x94D);
  range(0xE01, 0xE3A);
  range(0xE40, 0xE4E);
  for (std::uint32_t c : {0x2728u, 0x2764u, 0x1F389u, 0x1F44Du, 0x1F4AFu, 0x1F525u, 0x1F602u}) add(c);
  text(cjk.substr(3 * 44));  // more ideographs fill what is left of the short set
  return v;
}

// Deterministic generator (splitmix64) and Fisher-Yates shuffle.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

template <class T>
void shuffle(std::vector<T>& v, Rng& rng) {
  for (std::size_t i = v.size(); i > 1; --i) {
    std::size_t j = static_cast<std::size_t>(rng.next() % i);
    std::swap(v[i - 1], v[j]);
  }
}

struct Block {
  std::uint32_t code;
  int depth;
};

struct Code {
  std::uint32_t bits = 0;
  int len = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) die("usage: codebook_gen OUTPUT.cpp");

  std::vector<Code> codes(0x110000);
  std::set<std::uint32_t> pinned;

  // 1. Lengths: pinned characters, then the short set in priority order, then the rest.
  std::map<int, std::vector<std::uint32_t>> by_length;
  std::map<int, std::uint32_t> pinned_per_length;
  for (const Pin& p : pins) {
    int len = static_cast<int>(std::string_view(p.bits).size());
    pinned.insert(p.cp);
    pinned_per_length[len]++;
  }
  std::vector<std::uint32_t> order;
  std::set<std::uint32_t> seen(pinned.begin(), pinned.end());
  auto take = [&](std::uint32_t c) {
    if (seen.insert(c).second) order.push_back(c);
  };
  for (auto c : utf8_chars(tier_one)) take(c);
  if (order.size() != 38) die("tier one must hold 38 characters");
  for (std::uint32_t c = 0x20; c < 0x7F; ++c) {
    if (c != '^') take(c);  // all printable ASCII but '^' must be short
  }
  std::size_t short_free = 0;
  for (const auto& [len, n] : histogram) {
    if (len <= 20) short_free += n - pinned_per_length[len];
  }
  std::vector<std::uint32_t> ascii_left(order.begin() + 38, order.end());
  order.resize(38);
  // ASCII first in the priority list of the rest, then the other scripts.
  std::vector<std::uint32_t> rest = short_rest();
  std::vector<std::uint32_t> ordered_rest;
  std::set<std::uint32_t> ascii_set(ascii_left.begin(), ascii_left.end());
  for (auto c : rest) {
    if (c < 0x80 && ascii_set.count(c)) ordered_rest.push_back(c);
  }
  for (auto c : ascii_left) {
    if (std::find(ordered_rest.begin(), ordered_rest.end(), c) == ordered_rest.end()) die("ASCII order misses a character");
  }
  for (auto c : rest) {
    if (c >= 0x80) ordered_rest.push_back(c);
  }
  std::set<std::uint32_t> placed(order.begin(), order.end());
  for (auto c : ordered_rest) {
    if (order.size() == short_free) break;
    bool fresh = seen.insert(c).second || (c < 0x80 && ascii_set.count(c));
    if (fresh && placed.insert(c).second) order.push_back(c);
  }
  if (order.size() != short_free) die("not enough short-code characters");
  {
    std::size_t i = 0;
    for (const auto& [len, n] : histogram) {
      if (len > 20) continue;
      for (std::uint32_t k = 0; k < n - pinned_per_length[len]; ++k) by_length[len].push_back(order[i++]);
    }
  }
  std::set<std::uint32_t> is_short(order.begin(), order.end());
  for (const Pin& p : pins) {
    if (std::string_view(p.bits).size() <= 20) is_short.insert(p.cp);
  }
  // Long codes: 23 bits from U+00A0 upwards (planes 0, 2, 3), 24 bits for the rest.
  std::uint32_t want23 = histogram.at(23) - pinned_per_length[23];
  std::vector<std::uint8_t> long23(0x110000, 0);
  {
    std::uint32_t got = 0;
    auto scan = [&](std::uint32_t a, std::uint32_t b) {
      for (std::uint32_t c = a; c <= b && got < want23; ++c) {
        if (!is_scalar(c) || is_short.count(c) || pinned.count(c)) continue;
        long23[c] = 1;
        ++got;
      }
    };
    scan(0xA0, 0xFFFF);
    scan(0x20000, 0x3FFFF);
    if (got != want23) die("not enough 23-bit characters");
  }
  for (std::uint32_t c = 0; c < 0x110000; ++c) {
    if (!is_scalar(c) || is_short.count(c) || pinned.count(c)) continue;
    by_length[long23[c] ? 23 : 24].push_back(c);
  }
  for (const auto& [len, n] : histogram) {
    if (by_length[len].size() + pinned_per_length[len] != n) die("length " + std::to_string(len) + " count is off");
  }

  // 2. Codes: carve the pinned codes out of the tree, then hand out the free space
  // shortest length first, each length's slots shuffled.
  std::vector<Block> free_blocks{{0, 0}};
  for (const Pin& p : pins) {
    std::string_view bits(p.bits);
    int len = static_cast<int>(bits.size());
    std::uint32_t code = 0;
    for (char b : bits) code = (code << 1) | (b == '1');
    auto it = std::find_if(free_blocks.begin(), free_blocks.end(), [&](const Block& b) {
      return b.depth <= len && (code >> (len - b.depth)) == b.code;
    });
    if (it == free_blocks.end()) die("pinned codes overlap");
    Block b = *it;
    free_blocks.erase(it);
    for (int d = b.depth + 1; d <= len; ++d) {
      std::uint32_t prefix = code >> (len - d);
      free_blocks.push_back({prefix ^ 1u, d});
    }
    codes[p.cp] = {code, len};
  }
  Rng rng{0x51D0C0DEB00C0001ull};
  for (const auto& [len, chars] : by_length) {
    std::vector<std::uint32_t> slots;
    std::vector<Block> keep;
    for (const Block& b : free_blocks) {
      if (b.depth > len) {
        keep.push_back(b);
        continue;
      }
      std::uint32_t n = 1u << (len - b.depth);
      for (std::uint32_t k = 0; k < n; ++k) slots.push_back((b.code << (len - b.depth)) | k);
    }
    if (slots.size() < chars.size()) die("code space ran out at length " + std::to_string(len));
    shuffle(slots, rng);
    for (std::size_t i = 0; i < chars.size(); ++i) codes[chars[i]] = {slots[i], len};
    for (std::size_t i = chars.size(); i < slots.size(); ++i) keep.push_back({slots[i], len});
    free_blocks = std::move(keep);
  }
  if (!free_blocks.empty()) die("code is not complete");

  // 3. Write: "HUFF", version 1, count, then (code point, code | length << 24), little-endian.
  std::vector<std::uint8_t> out;
  auto u32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  for (char ch : {'H', 'U', 'F', 'F'}) out.push_back(static_cast<std::uint8_t>(ch));
  u32(1);
  u32(1112064);
  for (std::uint32_t c = 0; c < 0x110000; ++c) {
    if (!is_scalar(c)) continue;
    if (codes[c].len == 0) die("a character has no code");
    u32(c);
    u32(codes[c].bits | (static_cast<std::uint32_t>(codes[c].len) << 24));
  }
  // One string literal in lines of 4096 bytes (a compiler reads a literal far
  // faster than a list of numbers); its closing zero is not counted.
  std::string source =
      "// Generated by codebook_gen: the text codebook.\n#include <cstddef>\n\n"
      "namespace qxd::codebook_data {\n\n"
      "extern const unsigned char kCodebook[];\nextern const std::size_t kCodebookSize;\n\n"
      "alignas(16) const unsigned char kCodebook[] =";
  source.reserve(source.size() + 4 * out.size() + 3 * (out.size() / 4096 + 1) + 200);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i % 4096 == 0) source += i == 0 ? "\n\"" : "\"\n\"";
    const std::uint8_t b = out[i];
    source += {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
               static_cast<char>('0' + (b & 7))};
  }
  source += "\";\n\nconst std::size_t kCodebookSize = sizeof kCodebook - 1;\n\n}  // namespace qxd::codebook_data\n";
  std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) die("cannot write " + tmp);
  if (std::fwrite(source.data(), 1, source.size(), f) != source.size() || std::fclose(f) != 0) die("write failed");
  if (std::rename(tmp.c_str(), argv[1]) != 0) die("cannot rename to the output");
  return 0;
}
