// The static description of the favourite settings tree.
#include "fav_Tree.h"

namespace {

using C = FavTreeChoice;

// Describes a tree of settings as constant row arrays, and picks the arrays that depend on a
// setting's value. Rows point at their child arrays, so children are defined before parents, and
// every array closes with the end row because a bare pointer carries no length. A row whose
// children vary has null children and a choice instead; fav_TreeChoice turns that choice and a
// value into an array, whose rows can hold further choices.
constexpr FavTreeRow end{kFavTreeEnd, 0, nullptr, C::None};

// Label 0 leaves the row identified by its id alone: item(0x9022, k9022) becomes {0, 0x9022,
// k9022, None}.
constexpr FavTreeRow item(WORD id, const FavTreeRow* children = nullptr, C choice = C::None)
{
    return {0, id, children, choice};
}
// The one form that sets both a label and an id; such a row takes neither children nor a choice.
constexpr FavTreeRow labelled(WORD id, LONG label)
{
    return {label, id, nullptr, C::None};
}
// Id 0 ties the row to no item; it has a label and, as a rule, children or a choice.
constexpr FavTreeRow heading(LONG label, const FavTreeRow* children = nullptr, C choice = C::None)
{
    return {label, 0, children, choice};
}

// Document settings.
constexpr FavTreeRow k9022[] = {item(388), item(438), end};
constexpr FavTreeRow k9023[] = {item(453), end};
constexpr FavTreeRow k9012[] = {item(1313), item(441), item(389), item(388), end};
// Item 388 sits under both 0x9022 and 0x9012, so an id does not identify one row of the tree.
constexpr FavTreeRow k5319[] = {item(8), item(265), item(0x9022, k9022), item(0x9023, k9023),
                                item(0x900A, nullptr, C::TriState), item(0x9012, k9012), end};
constexpr FavTreeRow k5147[] = {item(8), item(7), end};
constexpr FavTreeRow k5148[] = {item(327), item(328), end};
constexpr FavTreeRow k9004[] = {heading(5147, k5147), heading(5148, k5148), item(437), item(342), item(343),
                                item(445), item(1329), end};
constexpr FavTreeRow kA1[] = {item(334, nullptr, C::Item334), heading(5319, k5319), item(16), item(320), item(18),
                              item(341), item(445), item(0x9004, k9004), item(444), item(331), item(270), item(12),
                              end};
constexpr FavTreeRow k9447[] = {item(320), item(18), item(341), item(445), item(0x9004, k9004),
                                item(448), item(449), item(450), end};
// Matches kA1 except that items 320, 18, 341, 445 and 0x9004 move below heading 9447, together
// with 448 to 450.
constexpr FavTreeRow kA2[] = {item(334, nullptr, C::Item334), heading(5319, k5319), item(16), heading(9447, k9447),
                              item(444), item(331), item(270), item(12), end};
// Has no heading 5319: items 8, 265, 388 and 438, which the other two variants keep below it,
// stand directly in this array.
constexpr FavTreeRow kA3[] = {item(334, nullptr, C::Item334), item(8), item(0x9023, k9023), item(388), item(16),
                              item(265), item(270), item(438), item(1352), item(0x900A, nullptr, C::TriState),
                              item(0x9012, k9012), end};

// Colour.
constexpr FavTreeRow k5130[] = {item(274), item(282), item(278), end};
constexpr FavTreeRow k5127[] = {item(275), item(283), item(279), end};
constexpr FavTreeRow k5128[] = {item(276), item(284), item(280), end};
constexpr FavTreeRow k5129[] = {item(277), item(285), item(281), end};
// The four sub-arrays are shared with kC2, so a change to one shows in both colour variants.
constexpr FavTreeRow k5117[] = {item(1314), heading(5130, k5130), heading(5127, k5127), heading(5128, k5128),
                                heading(5129, k5129), end};
constexpr FavTreeRow k5123[] = {item(401), item(402), item(403), end};
constexpr FavTreeRow k5124[] = {item(392), item(393), item(394), end};
constexpr FavTreeRow k5125[] = {item(395), item(396), item(397), end};
constexpr FavTreeRow k5126[] = {item(398), item(399), item(400), end};
constexpr FavTreeRow k5118[] = {item(1315), heading(5123, k5123), heading(5124, k5124), heading(5125, k5125),
                                heading(5126, k5126), end};
constexpr FavTreeRow k5119[] = {item(286), item(287), item(288), item(1832), item(1833), end};
constexpr FavTreeRow kC1[] = {item(270), item(1289), item(271), item(293), item(390), item(23), item(291),
                              heading(5117, k5117), heading(5118, k5118), heading(5119, k5119), end};
constexpr FavTreeRow kC2[] = {item(271), item(1346), item(1314), heading(5130, k5130), heading(5127, k5127),
                              heading(5128, k5128), heading(5129, k5129), end};

// Paper and layout.
constexpr FavTreeRow k901B[] = {item(321, nullptr, C::Item321), item(437), item(294), item(1330), end};
// Its first row repeats the id of the row that owns the array in k9010. That inner row has no
// children, so the descent ends there.
constexpr FavTreeRow k267[] = {item(267), item(1283), item(268), item(269), end};
constexpr FavTreeRow k9011[] = {item(382), item(459), item(460), item(461), end};
constexpr FavTreeRow k5110[] = {item(387), heading(5133), end};
constexpr FavTreeRow k383[] = {item(383), end};
constexpr FavTreeRow k9010[] = {item(267, k267), item(0x9011, k9011), heading(5110, k5110), item(383, k383), end};
constexpr FavTreeRow k5318[] = {item(7), item(295), item(264), item(1337), item(0x901B, k901B), item(262),
                                item(1281), item(263), item(0x9010, k9010), end};

// Stamp and overlay.
constexpr FavTreeRow k5122[] = {item(1296), item(1297), item(1298), item(1299), item(1300), item(1301),
                                item(351),  item(352),  item(353),  item(354),  item(355),  item(356),
                                labelled(358, 5131), item(359), item(360), item(361), item(373), end};
constexpr FavTreeRow k901E[] = {heading(5121, nullptr, C::StampText), item(1286), item(336), item(339), item(1829),
                                heading(5122, k5122), end};

// Further settings.
constexpr FavTreeRow k5177[] = {
    item(457),  item(1332), item(1324), item(11),   item(1333), item(440),  item(1331), item(1336), item(1344),
    item(1341), item(1350), item(1357), item(1371), item(1372), item(1854), item(1318), item(1307), item(1310),
    item(1316), item(454),  item(455),  item(1293), item(1294), item(1302), item(330),  item(1319), item(443),
    item(345),  item(1325), item(386),  item(1342), item(464),  item(1343), item(1861), item(1348), item(1345),
    item(1862), item(1351), item(1355), item(471),  item(1335), end};
// 5146 and 5147 are ids here, while heading(5147, k5147) uses the same number as a label; the two
// fields are separate number spaces.
constexpr FavTreeRow k5120[] = {item(1334), item(1320), item(458),  item(5146),
                                item(5147), item(456),  heading(5177, k5177), end};
constexpr FavTreeRow k9030[] = {item(1866), item(1867), item(1868), end};
constexpr FavTreeRow k9400[] = {item(1803), item(1860), item(1859), item(0x9030, k9030), end};

}  // namespace

// A constexpr array has internal linkage by default; extern, and its place between the two unnamed
// namespaces, let other files refer to it. The arrays below are not reachable from here by
// pointer, only through fav_TreeChoice.
extern constexpr FavTreeRow fav_TreeRoot[] = {heading(5317, nullptr, C::PageVariant), heading(5104, nullptr, C::ColourClass),
                                       heading(5318, k5318), item(0x901E, k901E), heading(5120, k5120),
                                       heading(9400, k9400), end};

namespace {

constexpr FavTreeRow kS1[] = {item(297), item(1857), item(1287), item(303), item(1288), item(1856), end};
constexpr FavTreeRow k5132[] = {item(301), end};
constexpr FavTreeRow kS2[] = {item(297),  item(299),  labelled(305, 5131), item(306), item(307), item(308), item(300),
                              heading(5132, k5132), item(1287), item(302), item(303), item(1288), item(311), end};
constexpr FavTreeRow k5136[] = {item(410), item(414), item(412), end};
constexpr FavTreeRow k5137[] = {item(411), item(447), item(413), end};
constexpr FavTreeRow kT0[] = {item(332), item(333), item(388), end};
constexpr FavTreeRow kT1[] = {item(404), item(407), item(405), item(408), item(406), item(409), item(1834),
                              heading(5136, k5136), heading(5137, k5137), end};
// kT1 with 1340 added after 404 and without the headings 5136 and 5137.
constexpr FavTreeRow kT2[] = {item(404), item(1340), item(407), item(405), item(408), item(406), item(409), item(1834),
                              end};
constexpr FavTreeRow k321v1[] = {item(296), item(1285), end};
constexpr FavTreeRow k321v2[] = {item(322), item(446), item(323), item(1291), item(1292), item(324), item(1328),
                                 item(465), end};
// The four arrays for item 334 all close with 335 and 1831; only the rows before those differ.
constexpr FavTreeRow k334v1[] = {item(5129), item(5130), item(335), item(1831), end};
constexpr FavTreeRow k334v2[] = {item(5129), item(335), item(1831), end};
constexpr FavTreeRow k334v3[] = {item(435), item(436), item(335), item(1831), end};
constexpr FavTreeRow k334v4[] = {item(451), item(452), item(335), item(1831), end};

}  // namespace

// Returns a static array that the caller must not free, or null when the value has no children.
// Item334 with 3 gives k334v3, which starts at item 435; with 5 it gives null.
const FavTreeRow* fav_TreeChoice(FavTreeChoice choice, LONG value)
{
    switch (choice) {
    case C::PageVariant:
        return value == 1 ? kA1 : value == 2 ? kA2 : value == 3 ? kA3 : nullptr;
    // Never null: any value other than 2, including 0, gets kC1.
    case C::ColourClass:
        return value == 2 ? kC2 : kC1;
    case C::StampText:
        return value != 0 ? kS1 : kS2;
    // 0 is a real state here, whereas it yields null for PageVariant, Item321 and Item334.
    case C::TriState:
        return value == 0 ? kT0 : value == 1 ? kT1 : value == 2 ? kT2 : nullptr;
    case C::Item321:
        return value == 1 ? k321v1 : value == 2 ? k321v2 : nullptr;
    case C::Item334:
        return value == 1 ? k334v1 : value == 2 ? k334v2 : value == 3 ? k334v3 : value == 4 ? k334v4 : nullptr;
    // None ends up here, and so does a new enumerator until it gets its own case.
    default:
        return nullptr;
    }
}
