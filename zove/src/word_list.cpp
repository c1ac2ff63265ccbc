// The 3,177 words of the base-3,177 number system, in digit order (generated once).
// The number after each line is the digit of its first word.

#include "zove/word_list.hpp"

namespace zove {

// The order is data: moving, inserting or removing a word gives other words new digits, and
// phrases already written down would read as different numbers. To find a digit, count from the
// line's number: the third line starts at 19, so "oil" is 19 and "earth" is 22. The last index,
// 3176, is kWordCount - 1. Too many words fail to compile, but too few compile and leave empty
// entries at the end. The header must stay included, because its extern declaration gives this
// const array external linkage.
const std::array<std::string_view, kWordCount> kWords = {{
    "work", "kid", "long", "service", "able", "door", "process", "heart", "air", "security",  // 0
    "action", "event", "model", "return", "science", "matter", "paper", "media", "director",  // 10
    "oil", "condition", "series", "earth", "simple", "common", "hot", "agency", "answer",  // 19
    "present", "design", "fan", "union", "camera", "nobody", "public", "green", "trade",  // 28
    "deep", "particular", "study", "popular", "march", "unit", "score", "chair", "future",  // 37
    "crisis", "path", "complete", "jump", "possibility", "basis", "responsible", "variety",  // 46
    "intelligence", "favorite", "speed", "facility", "measure", "view", "shape", "wave",  // 54
    "bus", "egg", "suit", "supreme", "secret", "theme", "limit", "copy", "ocean", "cloud",  // 62
    "stress", "capacity", "surgery", "rare", "leaf", "lock", "trail", "proper", "contact",  // 72
    "thick", "signal", "typical", "rating", "potential", "date", "column", "unable",  // 81
    "philosophy", "round", "layer", "interview", "employment", "black", "doubt", "light",  // 89
    "dust", "mess", "carbon", "wolf", "testing", "crop", "historic", "emphasis", "champion",  // 97
    "access", "free", "substantial", "biological", "wisdom", "tube", "flat", "risk", "flow",  // 106
    "consumption", "cooperation", "paint", "blue", "happiness", "shelf", "manufacturing",  // 115
    "bias", "mutual", "guitar", "leather", "horizon", "beast", "adoption", "bug", "lemon",  // 122
    "oak", "starter", "intensity", "unexpected", "ship", "genuine", "rhetoric", "ranch",  // 131
    "behavioral", "guard", "talented", "accessible", "doll", "program", "surveillance",  // 139
    "structural", "conscious", "processing", "immune", "rent", "treasure", "joke", "seal",  // 146
    "reception", "drift", "pad", "momentum", "creativity", "ecosystem", "tragic",  // 154
    "gorgeous", "instructional", "protective", "minimal", "drill", "chemistry", "sail",  // 161
    "diary", "pin", "shallow", "exchange", "loving", "ideological", "eternal", "soda",  // 168
    "ideal", "campaign", "junk", "sphere", "attendance", "petition", "reluctant",  // 176
    "stunning", "hammer", "unnecessary", "suitable", "vertical", "screen", "smoking",  // 183
    "alert", "polite", "spine", "paradigm", "matrix", "reason", "affection", "endorsement",  // 190
    "harvest", "neglect", "spider", "sovereignty", "ink", "fog", "humble", "distinctive",  // 198
    "slim", "unemployed", "surgical", "spray", "forge", "tilt", "ant", "endeavor", "robe",  // 206
    "precision", "stroke", "fried", "boxing", "gum", "bark", "unaware", "applicable",  // 215
    "asteroid", "questionable", "hilarious", "gaming", "tribune", "dial", "selective",  // 223
    "fertility", "dub", "hurry", "sequel", "clip", "timely", "bond", "hazardous", "radical",  // 230
    "altitude", "gravel", "maturity", "phone", "rigorous", "swamp", "unpredictable",  // 239
    "extinction", "dire", "lousy", "recruit", "tactical", "water", "greedy", "prevalent",  // 246
    "contamination", "inclusive", "saddle", "rig", "auburn", "jelly", "screw",  // 254
    "territorial", "muddy", "coward", "serum", "ambiguous", "shower", "bowling", "initial",  // 261
    "liable", "dependency", "binding", "informative", "refined", "reel", "focal",  // 269
    "unhealthy", "buffer", "anecdote", "temp", "prosperous", "splash", "unsuccessful",  // 276
    "humidity", "spill", "chrome", "linkage", "relic", "facet", "tutor", "chalk",  // 283
    "fulfillment", "protector", "shelter", "versatile", "statistic", "relay", "proficiency",  // 291
    "mediocre", "hierarchical", "game", "resilience", "stern", "unauthorized", "vegetarian",  // 298
    "immortal", "lily", "rover", "original", "size", "rusty", "undecided", "overt",  // 305
    "celestial", "nausea", "repetitive", "devoid", "brave", "scrap", "spoiler", "thrilling",  // 313
    "leash", "deserving", "neutron", "computational", "shampoo", "fancy", "hassle",  // 321
    "pollen", "worthy", "spiral", "boom", "replication", "penguin", "bubble", "wiring",  // 328
    "relational", "ivy", "assimilation", "binder", "aggregate", "kettle", "depletion",  // 336
    "old", "torrent", "flora", "paraphrase", "grand", "etiquette", "seismic", "default",  // 343
    "pool", "shed", "typing", "steep", "routine", "dew", "contracting", "aperture", "wacky",  // 351
    "dampen", "style", "alike", "flaming", "concise", "silky", "spoon", "retrieval", "limp",  // 360
    "ruby", "liking", "diagonal", "increment", "vat", "epoch", "muffled", "tortoise",  // 369
    "inverted", "catchy", "enigmatic", "extra", "juvenile", "darling", "sheen", "solar",  // 377
    "dimensional", "arduous", "aerosol", "stout", "heron", "paved", "fresco", "avail",  // 385
    "posh", "modular", "pocket", "physique", "scavenger", "spherical", "noble", "leech",  // 393
    "pungent", "milk", "caviar", "brine", "charter", "camouflage", "epitome", "jaded",  // 401
    "harmonic", "sensing", "fanatical", "affirmative", "mystic", "convertible", "annual",  // 409
    "resale", "echelon", "shuffle", "vestibule", "trifle", "lichen", "radio", "providence",  // 416
    "octave", "bay", "whirl", "exasperated", "anvil", "eddy", "equinox", "opus", "paragon",  // 424
    "arbor", "rat", "tiled", "occasion", "expedient", "elbow", "kitty", "stylus", "flesh",  // 433
    "fertilized", "diorama", "deciduous", "worse", "alto", "peripheral", "beach",  // 442
    "mechanized", "plumage", "spiced", "psychic", "damp", "codex", "gasket", "small",  // 449
    "breathing", "vesicle", "paging", "facial", "toner", "unreleased", "pacific", "cow",  // 457
    "hunger", "cytoplasm", "cupped", "quake", "chromatic", "rank", "counter", "domestic",  // 465
    "universal", "warmer", "sepia", "colonial", "eccentric", "sterling", "dalmatian",  // 473
    "squashed", "adept", "much", "connective", "frenzy", "meniscus", "creative", "snorkel",  // 480
    "random", "personal", "treble", "zircon", "igneous", "fist", "irregular", "candy",  // 488
    "oleander", "keratin", "meander", "parabola", "splint", "silver", "pyrite", "dancing",  // 496
    "browning", "tongue", "tucker", "biopsy", "essay", "crimson", "odd", "ash", "ice",  // 504
    "bow", "day", "aid", "age", "aim", "ape", "goo", "eve", "jaw", "jay", "joy", "chi",  // 513
    "key", "ohm", "paw", "pie", "raw", "ray", "row", "soy", "shy", "tie", "toy", "zoo",  // 525
    "arm", "art", "act", "orb", "ion", "icy", "bob", "ban", "bed", "big", "bit", "dog",  // 537
    "den", "dim", "dry", "colour", "end", "era", "herb", "fig", "gas", "gut", "gig", "hop",  // 549
    "ham", "hub", "hug", "hem", "ease", "jar", "jam", "jet", "gym", "cod", "car", "cab",  // 561
    "cup", "cry", "lot", "lab", "leg", "lid", "map", "mat", "mud", "net", "knee", "par",  // 573
    "pun", "rag", "ram", "red", "rim", "sad", "sap", "sum", "sky", "ski", "sly", "spy",  // 585
    "shaw", "shoe", "tar", "tag", "tan", "tap", "vet", "web", "wet", "zen", "zip", "aura",  // 597
    "box", "ball", "bike", "beck", "bird", "beef", "beam", "boat", "buoy", "chat", "duck",  // 609
    "dove", "dawn", "dish", "dune", "echo", "array", "fox", "fuss", "file", "firm", "fake",  // 620
    "fear", "feed", "folk", "full", "foot", "gait", "gill", "goal", "hawk", "howl", "head",  // 631
    "hole", "hood", "jazz", "calm", "kite", "kiss", "keen", "claw", "comb", "cook", "lush",  // 642
    "lore", "loss", "life", "lane", "load", "loop", "main", "mayo", "mix", "mere", "myth",  // 653
    "meek", "moon", "knob", "numb", "node", "peas", "plea", "ploy", "ride", "riff", "roof",  // 664
    "rule", "sack", "sign", "surf", "safe", "snow", "soul", "sway", "chef", "town", "type",  // 675
    "tech", "term", "toes", "wax", "walk", "wise", "whim", "yell", "zone", "honor", "alloy",  // 686
    "arrow", "atom", "azure", "akin", "upper", "offer", "auger", "outer", "iris", "item",  // 697
    "body", "batch", "bulb", "bayou", "belt", "birch", "beige", "booth", "chess", "chill",  // 707
    "cheek", "dorm", "diet", "deft", "demo", "ditch", "drum", "duty", "area", "early",  // 717
    "faith", "gulf", "gift", "glad", "glen", "guru", "goose", "harp", "hand", "hulk",  // 727
    "horn", "house", "eager", "cause", "cast", "couch", "kelp", "curve", "kiln", "kiwi",  // 737
    "club", "cola", "quiz", "cute", "lodge", "lava", "laugh", "lens", "lazy", "lower",  // 747
    "mask", "mouth", "mica", "many", "mint", "mono", "notch", "nurse", "nerve", "neon",  // 757
    "nova", "noise", "newer", "owner", "opal", "pals", "port", "pearl", "plan", "plug",  // 767
    "polo", "pony", "prep", "pure", "rough", "wreck", "soft", "saga", "salt", "sauce",  // 777
    "cyan", "semi", "sync", "scan", "snug", "spot", "stab", "stun", "shock", "shirt",  // 787
    "talc", "tiny", "test", "teeth", "trek", "trip", "tuna", "twin", "volt", "ward", "wild",  // 797
    "white", "wedge", "whale", "wheel", "young", "used", "audio", "olive", "onyx", "agile",  // 808
    "algae", "amber", "ashes", "atoll", "abyss", "aware", "order", "author", "ivory",  // 818
    "barge", "buggy", "bunch", "bunny", "biome", "burst", "baker", "beard", "blurb",  // 827
    "blaze", "bliss", "brass", "brush", "broad", "brown", "brain", "brick", "breed",  // 836
    "brief", "charm", "champ", "chunk", "cello", "cheese", "dance", "dense", "dairy",  // 845
    "derby", "dirty", "decay", "dizzy", "drive", "dress", "dream", "expo", "elder", "ethic",  // 854
    "urban", "fuzzy", "fauna", "fiery", "fence", "favor", "field", "fever", "flux", "flame",  // 864
    "flick", "fleet", "flute", "photo", "gates", "glass", "glove", "gloom", "ghost",  // 874
    "graph", "grace", "great", "group", "goofy", "holly", "harsh", "honey", "higher",  // 883
    "heavy", "heels", "exam", "inert", "ethos", "jacks", "jerky", "genie", "geode", "joint",  // 892
    "jewel", "juicy", "chord", "curly", "chaos", "cloth", "clerk", "cloak", "crack",  // 902
    "cross", "cries", "crane", "quick", "quill", "lobby", "llama", "lucky", "labor",  // 911
    "liver", "lemur", "lowly", "loyal", "lunar", "motto", "merry", "major", "meter",  // 920
    "motor", "moist", "movie", "naive", "nymph", "ovoid", "parse", "puppy", "porch",  // 929
    "petty", "picky", "pinch", "plate", "rocky", "rainy", "range", "razor", "rinse",  // 938
    "wrist", "sorry", "sides", "syrup", "search", "servo", "cedar", "skies", "scale",  // 947
    "scoop", "slope", "smash", "smile", "smear", "smoke", "snake", "speck", "spare",  // 956
    "staff", "stage", "stain", "stick", "sting", "stone", "straw", "super", "sweat",  // 965
    "shard", "shiny", "shaky", "shrug", "sugar", "taxi", "tangy", "towel", "tenor", "ticks",  // 974
    "tinge", "toast", "truck", "trout", "tribe", "troll", "truth", "tools", "viper",  // 984
    "villa", "wharf", "wider", "wives", "world", "weird", "woody", "yucca", "zippy",  // 993
    "oxide", "optic", "arched", "argon", "angle", "anchor", "aspen", "atlas", "asthma",  // 1002
    "adult", "adobe", "affine", "alarm", "amino", "appeal", "umbra", "office", "organ",  // 1011
    "autumn", "irony", "butter", "boron", "beryl", "burger", "bacon", "bigger", "beaver",  // 1020
    "bland", "bogus", "bright", "breath", "bridge", "charge", "cherry", "debut", "disco",  // 1029
    "dealer", "drama", "drudge", "ebony", "effort", "empty", "entry", "aurora", "urchin",  // 1038
    "alien", "funky", "final", "fellow", "filler", "fierce", "feeder", "flask", "flaky",  // 1047
    "flint", "frost", "frayed", "freeze", "gamut", "geyser", "glory", "gopher", "growth",  // 1056
    "guava", "hollow", "hardy", "hotter", "header", "hefty", "health", "haven", "hazel",  // 1065
    "humor", "input", "intro", "imbue", "easier", "jumbo", "jersey", "collar", "comic",  // 1074
    "copper", "cargo", "karma", "coral", "career", "keeper", "clasp", "clutch", "cobra",  // 1083
    "craft", "crust", "crazy", "crisp", "cookie", "cougar", "quark", "quest", "query",  // 1092
    "logic", "locker", "launch", "louder", "lilac", "lesser", "level", "layout", "lyric",  // 1101
    "locus", "lucid", "magma", "magic", "mighty", "meadow", "metro", "mirage", "murmur",  // 1110
    "maple", "mirror", "motif", "novel", "nasty", "nylon", "nature", "nifty", "party",  // 1119
    "pasta", "panel", "panic", "powder", "pesky", "pygmy", "pillow", "pivot", "pizza",  // 1128
    "privy", "robin", "rubber", "radon", "reply", "rigid", "reset", "roses", "rural",  // 1137
    "soccer", "solid", "sonic", "summer", "cycle", "psyche", "serene", "cerise", "surfer",  // 1146
    "sailor", "singer", "civil", "seeker", "sketch", "scary", "scheme", "scuba", "school",  // 1155
    "sleeve", "sluice", "smart", "smooth", "sewing", "speech", "stark", "story", "stitch",  // 1164
    "swatch", "swarm", "swift", "shadow", "shield", "topic", "tanned", "tattoo", "taller",  // 1173
    "torque", "tidal", "tepid", "terror", "turner", "topaz", "totem", "triad", "trend",  // 1182
    "twist", "theory", "threat", "thrill", "umami", "valid", "valley", "value", "vital",  // 1191
    "venom", "venue", "virtue", "video", "voyage", "wither", "windy", "weaker", "woolly",  // 1200
    "zephyr", "xenon", "zonal", "option", "awesome", "arcane", "advice", "axiom", "apogee",  // 1209
    "unseen", "unsure", "untrue", "isomer", "bonsai", "boxes", "bottom", "bamboo",  // 1218
    "bumper", "boards", "bounty", "binary", "baroque", "burden", "burlap", "babies",  // 1226
    "baking", "benign", "bronze", "butcher", "bouquet", "beauty", "chopped", "chassis",  // 1234
    "checker", "chisel", "cheaper", "doctor", "donkey", "darker", "dahlia", "debris",  // 1242
    "dining", "dermal", "danger", "detail", "dishes", "domain", "editor", "energy",  // 1250
    "urgent", "fossil", "factor", "faulty", "forked", "finite", "further", "famous",  // 1258
    "fiddle", "figure", "filthy", "feature", "flange", "fluffy", "fringe", "grotto",  // 1266
    "heroes", "helix", "homing", "effect", "exact", "entire", "index", "jackal", "journey",  // 1274
    "cocoon", "corner", "chitin", "courage", "courier", "kernel", "canine", "kisses",  // 1283
    "clever", "closer", "crappy", "crunch", "creamy", "quiver", "cubic", "larger",  // 1291
    "latched", "lavish", "lagoon", "lovely", "longer", "losses", "likely", "length",  // 1299
    "latex", "linear", "little", "locale", "lowest", "lupine", "modern", "masses",  // 1307
    "mortar", "medley", "member", "memory", "music", "nodule", "naughty", "needle",  // 1315
    "opener", "potted", "pallet", "pumice", "puzzle", "porous", "python", "pebble",  // 1323
    "purple", "person", "pixel", "pieces", "proxy", "prying", "primer", "pricey", "prism",  // 1331
    "pulsar", "pupil", "roster", "rattan", "raffia", "ravine", "rugged", "relief",  // 1340
    "remote", "repair", "remake", "review", "rotary", "salmon", "supply", "severe",  // 1348
    "sudden", "sulfur", "summit", "siphon", "center", "safety", "savory", "sconce",  // 1356
    "skater", "skinny", "skiing", "scroll", "squall", "square", "sloppy", "sneaky",  // 1364
    "social", "sprite", "spread", "spring", "statue", "stairs", "stream", "shopper",  // 1372
    "shutter", "shrimp", "toggle", "toxin", "tougher", "tunnel", "tighter", "tennis",  // 1380
    "turtle", "timber", "tricky", "treaty", "trophy", "tubing", "thesis", "veneer",  // 1388
    "vector", "vesper", "vagary", "vision", "voting", "wonder", "warren", "worries",  // 1396
    "winter", "wooden", "wolves", "unique", "zygote", "xerox", "zenith", "awkward",  // 1404
    "artist", "abacus", "absent", "address", "advent", "animal", "astral", "agenda",  // 1412
    "alumni", "uneven", "unused", "ashamed", "atomic", "utmost", "ocular", "outline",  // 1420
    "iguana", "ironic", "bodily", "baggage", "battery", "balloon", "basalt", "bizarre",  // 1428
    "buddies", "bundle", "busted", "bellows", "berserk", "bistro", "beaches", "bladder",  // 1436
    "boulder", "bushing", "booster", "chalice", "chamber", "chicken", "deluxe", "dulcet",  // 1444
    "dorsal", "diverse", "dynamo", "dental", "delight", "discern", "dragon", "embryo",  // 1452
    "entity", "earnest", "atrium", "aviary", "fabric", "falcon", "family", "fashion",  // 1460
    "fatigue", "fungal", "forest", "formal", "finest", "ferrous", "furnace", "finesse",  // 1468
    "feeling", "flowers", "fluent", "foliage", "footage", "foolish", "fuchsia", "futile",  // 1476
    "garlic", "garnet", "gallery", "gifted", "gimmick", "global", "golden", "grammar",  // 1484
    "goodies", "hobbies", "haggard", "happier", "hungry", "hornet", "housing", "highest",  // 1492
    "hybrid", "herring", "heroic", "humane", "enamel", "enigma", "infant", "immense",  // 1500
    "inertia", "intent", "jaguar", "jealous", "gesture", "gypsum", "genius", "jovial",  // 1508
    "colloid", "comedy", "combat", "costly", "cosmos", "campus", "canopy", "candle",  // 1516
    "canyon", "capita", "casino", "culture", "cunning", "custom", "corvid", "current",  // 1524
    "caisson", "caveat", "clumsy", "clinic", "clearer", "cobalt", "coaches", "coaster",  // 1532
    "craven", "critic", "cooking", "quartz", "quasar", "lottery", "luggage", "luxury",  // 1540
    "logging", "legacy", "legend", "lecture", "lenses", "latest", "liquid", "modest",  // 1548
    "marble", "margin", "market", "marquis", "mammoth", "mapping", "massive", "massage",  // 1556
    "machine", "melody", "mentor", "mermaid", "misuse", "minion", "myriad", "mission",  // 1564
    "meaning", "mosaic", "mobius", "moment", "nagging", "nothing", "nursery", "nursing",  // 1572
    "neighbor", "nimbus", "noetic", "nuclei", "oldest", "parquet", "policy", "posture",  // 1580
    "patches", "patent", "pattern", "pagoda", "potato", "patina", "patrol", "portal",  // 1588
    "pineal", "pencil", "picture", "piston", "plateau", "planet", "plasma", "plenty",  // 1596
    "plural", "poetry", "podium", "prairie", "proton", "ramify", "reform", "rubbish",  // 1604
    "rhizome", "remedy", "rescue", "retina", "reverie", "radius", "regard", "remark",  // 1612
    "result", "reserve", "reading", "robust", "sanity", "cement", "suffix", "sunken",  // 1620
    "silent", "census", "sesame", "session", "certain", "safest", "sailing", "synapse",  // 1628
    "silica", "sylvan", "cinema", "serial", "seeming", "scenery", "scarab", "skilled",  // 1636
    "script", "slither", "sojourn", "static", "stellar", "stereo", "stable", "stamen",  // 1644
    "stasis", "stigma", "stinky", "strata", "strict", "shading", "chiffon", "tactic",  // 1652
    "tomato", "tundra", "typhoon", "tendon", "turbine", "tinsel", "tracker", "trainer",  // 1660
    "trigger", "trivia", "thorax", "thicket", "vacuum", "violin", "velvet", "venture",  // 1668
    "verbose", "vertex", "vacant", "walrus", "wealthy", "wording", "willing", "whistle",  // 1676
    "whisper", "usual", "archaic", "obvious", "oxygen", "honesty", "enclave", "arbiter",  // 1684
    "amnesia", "actual", "aquifer", "alchemy", "azimuth", "abiding", "allegro", "amazing",  // 1692
    "undoing", "unhappy", "uncanny", "unclear", "unlucky", "applause", "approach",  // 1700
    "ostrich", "isotope", "baffles", "buffalo", "boredom", "biggest", "braided", "charity",  // 1707
    "chimera", "defense", "decline", "despair", "display", "deepest", "dresses", "dubious",  // 1715
    "duplex", "aerobic", "empathy", "emerald", "ethical", "ancient", "farming", "funding",  // 1723
    "fiction", "fitness", "physics", "flashes", "fragile", "garbage", "galaxy", "gallium",  // 1731
    "glasses", "glacial", "glucose", "graphic", "griffin", "grizzly", "grocery", "harness",  // 1739
    "history", "exotic", "exempt", "extent", "elusive", "emotion", "imagery", "imaging",  // 1747
    "interim", "inferno", "easiest", "jasmine", "general", "jewelry", "juniper", "concave",  // 1755
    "costume", "commerce", "conifer", "concert", "contour", "copying", "caustic",  // 1763
    "caffeine", "cascade", "caliber", "camping", "captain", "casual", "command", "convex",  // 1770
    "cassette", "country", "cortex", "cautious", "council", "chaotic", "cadence",  // 1778
    "classic", "cluster", "cleanly", "coastal", "coolest", "lobster", "laughter",  // 1785
    "lantern", "lateral", "laundry", "lithium", "loyalty", "monsoon", "montage", "mollusk",  // 1792
    "monitor", "mundane", "mustard", "mineral", "moisture", "natural", "nebula", "nephron",  // 1800
    "nearest", "neutral", "parking", "partial", "partner", "punches", "pioneer",  // 1808
    "peppered", "perfect", "pickled", "piquant", "praxis", "private", "pressure",  // 1815
    "precise", "prefix", "purify", "renewal", "research", "rhubarb", "sapphire", "saffron",  // 1822
    "salvage", "success", "cyanide", "cypress", "sensory", "scented", "several",  // 1830
    "searches", "cyclone", "sequoia", "sincere", "similar", "syntax", "sinuous", "scuttle",  // 1837
    "smolder", "specter", "special", "spadix", "storage", "sternum", "strange", "swollen",  // 1845
    "shocking", "tarnish", "torsion", "towering", "texture", "tedious", "twiddle",  // 1853
    "therapy", "vanilla", "vulpine", "virtual", "verdict", "vertigo", "valence", "victory",  // 1860
    "vinegar", "vintage", "visual", "whopping", "welcome", "worldly", "united", "utopia",  // 1868
    "obelisk", "auditing", "almanac", "optimal", "archives", "artisan", "antennae",  // 1876
    "adamant", "accolade", "acrobat", "acronym", "accurate", "algebra", "analogue",  // 1883
    "angular", "ability", "obscure", "official", "aquatic", "allergic", "amalgam",  // 1890
    "amusing", "anomaly", "analogy", "anatomy", "unsigned", "opinion", "organic",  // 1897
    "orbital", "origami", "osmosis", "buttress", "biology", "begonia", "business",  // 1904
    "blanket", "blatant", "brackish", "bramble", "childish", "deposit", "daunting",  // 1911
    "dynamic", "diagram", "dietary", "density", "decibel", "destiny", "defunct", "diploma",  // 1918
    "disgust", "dignity", "digital", "distant", "drastic", "durable", "extreme", "endemic",  // 1926
    "elegant", "eminent", "entropy", "evident", "earliest", "apricot", "fantasy",  // 1934
    "fastest", "fountain", "flavored", "fleeting", "fluoride", "fractal", "frantic",  // 1941
    "gossamer", "gradual", "gravity", "gracious", "harmony", "habitat", "halogen",  // 1948
    "halcyon", "ecology", "economy", "elastic", "embossed", "impetus", "instant",  // 1955
    "illusion", "inquiry", "generic", "genesis", "geology", "conduit", "concord",  // 1962
    "cabinet", "caldera", "collapse", "kinetic", "consent", "control", "company",  // 1969
    "custody", "coronet", "cowardly", "courtesy", "capable", "cladding", "clenched",  // 1976
    "clothing", "closest", "crevasse", "crystal", "quality", "quantum", "curious",  // 1983
    "logical", "largest", "longest", "laureate", "library", "leverage", "limited",  // 1990
    "literate", "moderate", "marjoram", "melodic", "maneuver", "medical", "masonry",  // 1997
    "knowledge", "nominal", "novelty", "nirvana", "nucleus", "numerous", "polygon",  // 2004
    "paladin", "pelagic", "peridot", "patience", "pirouette", "planning", "plethora",  // 2011
    "polaroid", "prodigy", "primary", "privacy", "protean", "prudent", "rhomboid",  // 2018
    "rampant", "righteous", "radiant", "request", "renowned", "repeater", "respect",  // 2025
    "revival", "realism", "recourse", "reality", "rotunda", "society", "savannah",  // 2032
    "seminar", "central", "separate", "citadel", "secrecy", "seasoned", "scarlet",  // 2039
    "scanning", "scorched", "schedule", "squirrel", "slippery", "smashing", "spectra",  // 2046
    "stadium", "stitches", "stronger", "tangent", "tangled", "tapioca", "tornado",  // 2053
    "torpedo", "tempest", "terrific", "tincture", "topiary", "transit", "trumpet",  // 2060
    "trident", "tremolo", "training", "trinket", "tsunami", "tourism", "tubular",  // 2067
    "twilight", "tuition", "throttle", "vacuole", "vacancy", "visceral", "visible",  // 2074
    "vibrato", "voussoir", "unified", "zoology", "opulent", "adhesion", "advisory",  // 2081
    "absolute", "adequate", "accuracy", "alphabet", "amethyst", "analyzer", "alluvial",  // 2088
    "abrasion", "affinity", "adjacent", "acoustic", "alarming", "uncommon", "unlikely",  // 2095
    "unopened", "untouched", "unusual", "apparent", "appealing", "approval", "arachnid",  // 2102
    "assorted", "assembly", "aspiring", "ultimate", "undulate", "unbiased", "autonomy",  // 2109
    "baffling", "balanced", "blinking", "branches", "challenge", "chocolate", "children",  // 2116
    "doctoral", "darkness", "daffodil", "damaging", "dazzling", "definite", "delicate",  // 2123
    "dendrite", "delivery", "disorder", "decisive", "distress", "division", "dolomite",  // 2130
    "dreadful", "drinking", "exercise", "elevator", "engineer", "entities", "entrance",  // 2137
    "espresso", "aviation", "familiar", "funniest", "fortress", "furniture", "fraction",  // 2144
    "friendly", "guardian", "gullible", "glorious", "graffiti", "handling", "healthier",  // 2151
    "heroism", "heavenly", "hurricane", "exciting", "extinct", "emulsion", "emergent",  // 2158
    "enormous", "eternity", "ethereal", "indexes", "insecure", "ignition", "immature",  // 2165
    "improper", "inferior", "infrared", "eruption", "collagen", "colonies", "complex",  // 2172
    "cabochon", "cavalier", "colossal", "committee", "compiler", "concrete", "cultural",  // 2179
    "kindness", "corrosive", "courteous", "chromium", "quagmire", "question", "quickest",  // 2186
    "lavender", "lustrous", "lycopene", "lightning", "literary", "luminous", "modeling",  // 2193
    "monolith", "mangrove", "mechanic", "metallic", "membrane", "marathon", "meridian",  // 2200
    "mythical", "nonsense", "nautical", "nautilus", "negative", "notation", "polymath",  // 2207
    "possible", "positive", "puzzling", "paradox", "perilous", "parallel", "parental",  // 2214
    "perforate", "pinnacle", "platinum", "playable", "progress", "preferred", "provider",  // 2221
    "prestige", "printing", "pristine", "previous", "profound", "rhapsody", "refusal",  // 2228
    "ribosome", "relative", "rebuttal", "recovery", "recorder", "reliance", "reversal",  // 2235
    "wrinkled", "rivulet", "reaction", "reactive", "reminder", "readable", "soldering",  // 2242
    "sampling", "suburban", "semester", "software", "solstice", "cellular", "sentient",  // 2249
    "serrated", "surcharge", "cerulean", "survival", "surrogate", "circular", "cylinder",  // 2256
    "symmetry", "symphony", "sympathy", "cinnabar", "sizzling", "seasonal", "smallest",  // 2263
    "spending", "standard", "striking", "strength", "shortest", "tolerant", "textual",  // 2270
    "temporal", "template", "tempting", "turquoise", "terminus", "transfer", "trusting",  // 2277
    "thickness", "volatile", "virtuoso", "vacation", "vitreous", "wondrous", "warranty",  // 2284
    "workable", "youngest", "euphoria", "utility", "uniform", "zeppelin", "artistic",  // 2291
    "honorable", "ostinato", "abnormal", "abstract", "activity", "advocacy", "activist",  // 2298
    "animated", "ancestry", "avalanche", "academic", "analytic", "apparatus", "abundant",  // 2305
    "obsidian", "aquarium", "aluminum", "analysis", "unchanged", "unstable", "unwanted",  // 2312
    "appendix", "authority", "authentic", "eventual", "awareness", "ordinary", "oriental",  // 2319
    "identity", "ideology", "bacteria", "biosphere", "barometer", "bohemian", "dominant",  // 2326
    "dominion", "desperate", "dangerous", "delicious", "disabled", "disposal", "distinct",  // 2333
    "different", "dramatic", "enclosure", "erroneous", "essential", "aesthetic",  // 2340
    "eligible", "energized", "economic", "esoteric", "fabulous", "factories", "fidelity",  // 2346
    "frequent", "galactic", "guarantee", "granular", "hologram", "hospital", "hibiscus",  // 2353
    "hydrogen", "hierarchy", "hesitant", "hypnotic", "hypnosis", "holistic", "effective",  // 2360
    "ephemeral", "efficient", "eclectic", "excessive", "elaborate", "electric", "inherent",  // 2367
    "industry", "integral", "immediate", "implicit", "immunity", "infinity", "inflated",  // 2374
    "gigantic", "geometry", "jubilant", "commodore", "constant", "contrary", "carnival",  // 2381
    "campuses", "category", "catalyst", "chamomile", "computer", "converter", "clavicle",  // 2388
    "clematis", "cleansing", "clarinet", "clinical", "clearance", "coherent", "criteria",  // 2395
    "critical", "crucible", "quadrant", "quantity", "cumulus", "labyrinth", "laughable",  // 2402
    "lapidary", "ligament", "molecule", "marginal", "marzipan", "magnetic", "magnolia",  // 2409
    "malachite", "manifest", "majority", "majestic", "memorial", "monopoly", "material",  // 2416
    "multiple", "muscular", "mycelium", "marigold", "mesmerize", "mysteries", "mystical",  // 2423
    "mobility", "musician", "nectarine", "pneumatic", "packaging", "palpable", "peculiar",  // 2430
    "pendulum", "pentagon", "penumbra", "periodic", "plankton", "platypus", "polarity",  // 2437
    "poisonous", "probable", "professor", "procedure", "priority", "pregnant", "precursor",  // 2444
    "protocol", "rationale", "riparian", "registry", "relevant", "reliable", "residual",  // 2451
    "ridicule", "reusable", "reasoning", "recursive", "solitary", "selenium", "societal",  // 2458
    "cyclical", "semaphore", "sensible", "cerebral", "ceremony", "circuitry", "semantic",  // 2465
    "symbolic", "synopsis", "scintilla", "severity", "singular", "scholarly", "scorpion",  // 2472
    "skeletal", "scratches", "scrutiny", "slightest", "splitting", "strategy", "tangible",  // 2479
    "tapestry", "titanium", "tectonic", "telephone", "tendency", "tropical", "threshold",  // 2486
    "volcanic", "validity", "vengeance", "vertebrae", "wisteria", "obnoxious", "auxiliary",  // 2493
    "armadillo", "anthropic", "alabaster", "algorithm", "aberration", "objection",  // 2500
    "aggressive", "anonymous", "unfounded", "apologies", "available", "unanswered",  // 2506
    "automatic", "isolation", "balancing", "boundaries", "biography", "brightness",  // 2512
    "brilliant", "beautiful", "dampening", "digestive", "divergent", "desiccant",  // 2518
    "deductive", "dishonest", "discovery", "detection", "diversity", "difficult",  // 2524
    "disbelief", "existent", "endorphin", "enthralled", "excellent", "epicenter",  // 2530
    "education", "energetic", "enjoyable", "enjoyment", "evolution", "phosphorus",  // 2536
    "phenomena", "fortunate", "favorable", "flattering", "flexible", "gardening",  // 2542
    "guitarist", "gratitude", "hydrangea", "humanity", "explicit", "evocative",  // 2548
    "incidence", "intellect", "impatient", "inquiring", "inspector", "intention",  // 2554
    "intuitive", "gyroscope", "cognitive", "cartilage", "cacophony", "calculus",  // 2560
    "capillary", "commercial", "chameleon", "condensed", "causality", "chronicle",  // 2566
    "crescendo", "chrysalis", "quarterly", "culinary", "leviathan", "licensing",  // 2572
    "localized", "ludicrous", "marketing", "marvelous", "manganese", "mythology",  // 2578
    "migration", "memorable", "nocturnal", "necessity", "nostalgia", "notorious",  // 2584
    "nutrition", "obedience", "olfactory", "parchment", "paragraph", "passionate",  // 2590
    "palladium", "porcelain", "peregrine", "paramount", "periscope", "petrified",  // 2596
    "petrichor", "percussion", "perpetual", "permanent", "permeable", "plausible",  // 2602
    "promising", "promotion", "primitive", "premature", "proboscis", "prototype",  // 2608
    "resonance", "revolting", "ruthenium", "sublimate", "sensation", "sensitive",  // 2614
    "synthesis", "silhouette", "schematic", "staggering", "chartreuse", "tautology",  // 2620
    "tellurium", "technical", "telegraph", "tentative", "territory", "tessellate",  // 2626
    "tradition", "volunteer", "vermilion", "verdigris", "visionary", "whimsical",  // 2632
    "witnesses", "arbitrary", "opposition", "anonymity", "additional", "advisable",  // 2638
    "accordance", "unfinished", "assistance", "astounding", "attractive", "autonomous",  // 2644
    "identical", "bilingual", "diagnosis", "derivative", "deliberate", "disclaimer",  // 2650
    "dispersion", "disturbing", "desirable", "dissonance", "discipline", "disregard",  // 2656
    "exquisite", "enterprise", "editorial", "elemental", "empirical", "originator",  // 2662
    "fantastic", "horrendous", "hieroglyph", "hemisphere", "heuristic", "exhaustive",  // 2668
    "equipment", "innovative", "irritating", "imaginary", "important", "impressive",  // 2674
    "infectious", "initiative", "interstate", "intrinsic", "intriguing", "inventory",  // 2680
    "irrational", "juxtapose", "genealogy", "competent", "confident", "companion",  // 2686
    "compelling", "compliant", "compressor", "confusing", "concurrent", "consensus",  // 2692
    "cumbersome", "chromosome", "longevity", "legendary", "marsupial", "monitoring",  // 2698
    "moderation", "magnesium", "mandatory", "macadamia", "mosquitoes", "mortality",  // 2704
    "pavlovian", "publicity", "peninsula", "petroleum", "publishing", "perfection",  // 2710
    "planetary", "plutonium", "prominent", "prismatic", "privileged", "raptorial",  // 2716
    "regression", "regulator", "rectangle", "residency", "redundant", "refreshing",  // 2722
    "regenerate", "resounding", "realistic", "sarcastic", "sanctuary", "saturation",  // 2728
    "succession", "celebrity", "supportive", "suspicious", "succulent", "psychology",  // 2734
    "psychiatry", "secondary", "secretary", "surprising", "serpentine", "symposium",  // 2740
    "simulator", "symbiosis", "scheduling", "skeptical", "sociology", "strontium",  // 2746
    "stringent", "testimony", "tourmaline", "ventricle", "viscosity", "vociferous",  // 2752
    "wilderness", "obligation", "occupation", "artificial", "acceptance", "accessories",  // 2758
    "anniversary", "absorption", "observable", "adjustable", "unpleasant", "unresolved",  // 2764
    "assortment", "uninformed", "auditorium", "believable", "beneficial", "charitable",  // 2770
    "demolition", "deficiency", "disgusting", "discomfort", "discretion", "disastrous",  // 2776
    "dictionary", "exhibition", "expiration", "enlightened", "arithmetic", "estimation",  // 2782
    "evanescent", "facilities", "functional", "forgiveness", "physiology", "gratifying",  // 2788
    "graduation", "gratuitous", "hypothesis", "hierarchies", "helicopter", "excitement",  // 2794
    "elliptical", "interested", "imperative", "indigenous", "indicative", "invitation",  // 2800
    "iridescent", "gelatinous", "journalism", "geographic", "commentary", "comparable",  // 2806
    "compromise", "confluence", "cantilever", "compulsory", "consulting", "continual",  // 2812
    "convention", "convincing", "chlorophyll", "chronology", "crustacean", "curiosity",  // 2818
    "laboratory", "legitimate", "macrocosm", "merchandise", "nomination", "negotiable",  // 2824
    "noticeable", "pestilence", "persistent", "picturesque", "proximity", "projection",  // 2830
    "propulsion", "preferable", "preventive", "refractory", "referendum", "respective",  // 2836
    "reasonable", "satisfying", "subjective", "sequential", "suppressive", "scientific",  // 2842
    "simplified", "stationary", "technology", "television", "telepathic", "translator",  // 2848
    "tremendous", "tributary", "validation", "vulnerable", "veterinary", "vernacular",  // 2854
    "victorious", "willingness", "articulate", "observation", "operational", "opportunity",  // 2860
    "optimistic", "archaeology", "adventurous", "advertising", "agriculture", "accidental",  // 2866
    "accountable", "uneducated", "unpublished", "uncertainty", "appropriate",  // 2872
    "astonishing", "alternative", "benevolent", "deferential", "directional",  // 2877
    "diffraction", "dehydrated", "diplomatic", "engineering", "expedition", "entomology",  // 2882
    "fascinating", "photography", "fragmented", "horizontal", "hysterical", "illusionary",  // 2888
    "industrial", "inevitable", "incredible", "intolerance", "interpreter", "incubation",  // 2894
    "generalized", "carnivorous", "connotation", "continuity", "casualties", "candelabra",  // 2900
    "calligraphy", "consortium", "concentric", "conceptual", "considerate", "consistent",  // 2906
    "convenient", "capability", "crystalline", "linguistic", "maintenance", "paramecium",  // 2912
    "parentheses", "prosperity", "progressive", "protracted", "programming", "retrospect",  // 2918
    "restoration", "ridiculous", "remarkable", "reciprocal", "repository", "relaxation",  // 2924
    "solidarity", "subsidiary", "subsequent", "psychedelic", "ceremonial", "simplistic",  // 2930
    "synthesizer", "synchronous", "similarity", "systematic", "specialized", "superficial",  // 2936
    "supervisory", "terrestrial", "termination", "transmitter", "theoretical",  // 2942
    "visibility", "eucalyptus", "abstraction", "antiquities", "atmospheric", "attribution",  // 2947
    "abbreviated", "observatory", "affectionate", "unsupported", "unwarranted",  // 2953
    "approximate", "devastating", "degradation", "descriptive", "destruction",  // 2958
    "dissertation", "enchantment", "enhancement", "effervescent", "fabrication",  // 2963
    "frustrating", "frequencies", "grammatical", "exceptional", "expandable",  // 2968
    "embarrassing", "imaginative", "individual", "influential", "inheritance",  // 2973
    "inquisition", "institution", "integration", "controversy", "competition",  // 2978
    "collectible", "complexity", "communities", "conceivable", "constructor",  // 2983
    "coordinator", "credentials", "qualitative", "cumulative", "mathematics", "metabolism",  // 2988
    "musculature", "methodology", "pomegranate", "personality", "propagation",  // 2994
    "provisional", "provocative", "recruitment", "respiratory", "recognition",  // 2999
    "reminiscent", "residential", "resemblance", "reactionary", "restrictive",  // 3004
    "rudimentary", "susceptible", "circulation", "syncopation", "sympathetic",  // 3009
    "spontaneous", "terminology", "transporter", "therapeutic", "vocabulary",  // 3014
    "advantageous", "appreciative", "uncontrolled", "authenticity", "documentary",  // 3019
    "detrimental", "distributor", "difficulties", "enterprising", "exponential",  // 3024
    "eligibility", "familiarity", "fundamental", "hospitality", "horticulture",  // 3029
    "hygroscopic", "egalitarian", "exhilarating", "electricity", "illuminating",  // 3034
    "impractical", "independent", "interference", "intermittent", "intervention",  // 3039
    "irreversible", "justifiable", "consciousness", "confirmation", "cancellation",  // 3044
    "kaleidoscope", "conditioning", "credibility", "magnificent", "knowledgeable",  // 3049
    "problematic", "proprietary", "preservation", "preliminary", "procurement",  // 3054
    "rectangular", "respectable", "regeneration", "significant", "sensitivity",  // 3059
    "serendipity", "spectacular", "speculative", "standardized", "transmission",  // 3064
    "utilization", "optimization", "anthropology", "authoritative", "availability",  // 3069
    "unidentified", "unsuspecting", "organization", "biodiversity", "bibliography",  // 3074
    "departmental", "displacement", "disappointing", "encouragement", "exoskeleton",  // 3079
    "evolutionary", "flexibility", "hypothetical", "effectiveness", "enthusiastic",  // 3084
    "incandescent", "intellectual", "introductory", "confidential", "catastrophic",  // 3089
    "collaboration", "compassionate", "contemporary", "mitochondria", "metaphysical",  // 3094
    "miscellaneous", "notification", "proportional", "recreational", "reproductive",  // 3099
    "satisfactory", "subscription", "substitution", "supplemental", "simultaneous",  // 3104
    "segmentation", "civilization", "verification", "universities", "architectural",  // 3109
    "astronomical", "unacceptable", "unrestricted", "identifiable", "decompression",  // 3114
    "enlightenment", "philosophical", "heterogeneous", "hypocritical", "embarrassment",  // 3119
    "informational", "incorporating", "instrumental", "controversial", "consolidated",  // 3124
    "continuation", "corresponding", "coincidental", "mathematician", "metropolitan",  // 3129
    "productivity", "proliferation", "recognizable", "transparency", "unconditional",  // 3134
    "deterministic", "gravitational", "experimental", "inconvenience", "instantaneous",  // 3139
    "investigative", "complimentary", "comprehensive", "contradictory", "communication",  // 3144
    "chronological", "metamorphosis", "normalization", "participation", "perpendicular",  // 3149
    "sophisticated", "technological", "transcription", "visualization", "acknowledgement",  // 3154
    "accountability", "unprecedented", "documentation", "environmental", "individuality",  // 3159
    "infrastructure", "compatibility", "characteristic", "transformation",  // 3164
    "administration", "extraordinary", "implementation", "representation",  // 3168
    "transcendental", "responsibility", "instrumentation", "electromagnetic",  // 3172
    "telecommunications",  // 3176
}};

}  // namespace zove
