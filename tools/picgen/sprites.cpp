// Laia, Tanky and the people of the world as grids of colour letters. Every picture draws
// them from these grids and with the same palette entries, so they look alike everywhere.
#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

#include "art.h"

namespace laia::picgen {
namespace {

// Turns grids of letters into coloured pixels. The ink list gives each letter a colour, and its
// order ties the two halves together: SetCharacterColours loads the colours into consecutive
// palette entries, and SpriteInk numbers the letters the same way. The functions in sprites put
// their grids together from strings, some from shared head, skirt and leg rows, pass them through
// Make at the first call and return that same object from then on. DrawSprite asks SpriteInk for
// each cell and paints the result, so the palette has to be set from this list for the colours to
// be right.
struct InkDef {
  // Case counts: 'h' and 'H' are two inks. Letters must be unique, as SpriteInk would keep only
  // the later of two equal ones.
  char letter;
  // Components run from 0 to 63, so {63, 63, 63} is full white.
  Rgb6 colour;
};

// Entries from 32 upward, in this order.
const std::vector<InkDef>& Inks() {
  // Inserting or moving an entry renumbers those after it. The list holds 42 entries, and
  // ink::kCharacters has to match.
  static const std::vector<InkDef> inks = {
      {'k', {7, 5, 8}},     // outline
      {'h', {62, 26, 6}},   // Laia's hair, bright copper
      {'H', {40, 11, 4}},   //   its shade
      {'j', {63, 46, 20}},  //   its shine
      {'s', {62, 46, 34}},  // skin
      {'S', {46, 30, 22}},  //   its shade
      {'t', {8, 42, 36}},   // Laia's teal tunic
      {'T', {3, 25, 25}},   //   its shade
      {'u', {26, 58, 46}},  //   its light
      {'b', {38, 21, 9}},   // leather: boots, belts
      {'B', {22, 11, 5}},   //   its shade
      {'y', {63, 52, 12}},  // gold and brass
      {'Y', {44, 30, 4}},   //   its shade
      {'m', {56, 58, 62}},  // polished steel: Laia's sword, Tanky's cannon
      {'M', {28, 32, 40}},  //   its shade
      {'g', {22, 33, 48}},  // Tanky's blue armour
      {'G', {11, 17, 31}},  //   its shade
      {'q', {40, 50, 60}},  //   its light
      {'d', {13, 13, 16}},  // Tanky's treads
      {'D', {28, 28, 31}},  //   their light
      {'c', {26, 62, 63}},  // Tanky's eye
      {'C', {6, 36, 50}},   //   its shade
      {'r', {60, 14, 10}},  // red
      {'R', {34, 4, 6}},    //   its shade
      {'n', {44, 32, 18}},  // the villager's tan vest and hat
      {'N', {27, 18, 9}},   //   its shade
      {'p', {36, 18, 46}},  // the wizard's purple
      {'P', {19, 7, 29}},   //   its shade
      {'o', {22, 42, 16}},  // green cloth
      {'O', {10, 25, 8}},   //   its shade
      {'a', {56, 56, 54}},  // white beard
      {'A', {36, 36, 40}},  //   its shade
      {'l', {16, 24, 52}},  // the old man's blue robe
      {'L', {7, 11, 32}},   //   its shade
      {'f', {44, 49, 51}},  // the fish's silver scales
      {'F', {17, 24, 31}},  //   its dark back
      {'i', {46, 62, 63}},  // the diamond
      {'I', {16, 36, 60}},  //   its facets
      {'e', {5, 5, 12}},    // eyes
      {'w', {63, 63, 63}},  // white
      {'x', {63, 44, 63}},  // magic light
      {'X', {48, 14, 54}},  // magic
  };
  return inks;
}

// Squares the rows off with clear cells on the right and keeps the sprite until the program ends.
// Each call stores one more, so it belongs in the initialiser of a static, as below.
const Sprite& Make(std::vector<std::string> rows) {
  // Held by pointer, since the vector relocates its elements as it grows while references returned
  // earlier must stay valid.
  static std::vector<std::unique_ptr<Sprite>> keep;
  std::size_t w = 0;
  for (const auto& r : rows) w = std::max(w, r.size());
  for (auto& r : rows) r.resize(w, '.');
  keep.push_back(std::make_unique<Sprite>(Sprite{std::move(rows)}));
  return *keep.back();
}

// Laia's head and the parts of her body that all her poses share.
std::vector<std::string> LaiaHead() {
  // Returned by value, so LaiaHurt can change rows in its own copy. The 11 rows matter: the body
  // of the standing pose starts at row 11, and poses patched by row number depend on it.
  return {
      ".....hhhh.....",  //
      "...hhjjjhhh...",  //
      "..hhjjhhhhhh..",  //
      ".hhjhhhhhhhhh.",  //
      ".hhhhhhhhhshh.",  //
      "hhhHhhhhsssss.",  //
      "hHhHhhhsssesS.",  //
      "hH.HhhhSssesss",  //
      "hH..hHhSsssss.",  //
      "hH...HhSssrs..",  //
      ".H.....sSs....",  //
  };
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  // `a` is a copy, so the shared rows stay unchanged. What is in `a` ends up above `b`, which is
  // why the nested calls read from head to feet.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// This vector and the next are filled while the program starts, in no fixed order relative to
// other source files. Laia's sprites must not be asked for from another file's static initialiser,
// where these rows could still be empty.
const std::vector<std::string> kLaiaSkirt = {
    "....bbbybb....",  //
    "....tTtttut...",  //
    "...tTTtttuut..",  //
    "...TTTtTTttt..",  //
};
const std::vector<std::string> kLaiaLegs = {
    ".....sS.sS....",  //
    ".....sS.sS....",  //
    ".....bB.bB....",  //
    ".....bB.bB....",  //
    "....bbB.bbbb..",  //
    "....BBB.BBBB..",  //
};

}  // namespace

void SetCharacterColours(Palette& palette) {
  palette.Set(ink::kBlack, {0, 0, 0});
  palette.Set(ink::kWhite, {63, 63, 63});
  // A wrong count would leave entries unset or run over the ones that follow, so it throws before
  // any character colour is written. Black and white are already set by then.
  if (Inks().size() != static_cast<std::size_t>(ink::kCharacters))
    throw std::logic_error("the character colours do not fill their entries");
  // 'k' takes kOutline itself, 'h' the next entry and 's' the fourth after it.
  int index = ink::kOutline;
  for (const auto& d : Inks()) palette.Set(index++, d.colour);
}

int SpriteInk(char letter) {
  // Has to start from the same entry as SetCharacterColours and count in the same order, or
  // letters would show their neighbours' colours.
  static const std::map<char, int> index = [] {
    std::map<char, int> m;
    int i = ink::kOutline;
    for (const auto& d : Inks()) m[d.letter] = i++;
    return m;
  }();
  auto it = index.find(letter);
  // Clear cells rest on this -1, as the dot is not in the list. A mistyped letter gets the same
  // answer and shows as a hole, without an error.
  return it == index.end() ? -1 : it->second;
}

void DrawSprite(Canvas& canvas, const Sprite& sprite, int x, int y, int scale, bool flip,
                bool outline) {
  // x and y place the top left pixel of the grid itself; the outline reaches one pixel further on
  // every side.
  int w = sprite.Width() * scale, h = sprite.Height() * scale;
  auto inkAt = [&](int px, int py) {
    // Answering -1 outside the grid lets the outline pass probe beyond the edge. The test must
    // come before the division, as -1 / 2 is 0 in integers and would read the first cell.
    if (px < 0 || py < 0 || px >= w || py >= h) return -1;
    int gx = px / scale, gy = py / scale;
    // Mirrors within the sprite's own width, so clear columns on one side change to the other and
    // shift the figure.
    if (flip) gx = sprite.Width() - 1 - gx;
    return SpriteInk(sprite.rows[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)]);
  };
  if (outline) {
    for (int py = -1; py <= h; ++py)
      for (int px = -1; px <= w; ++px) {
        if (inkAt(px, py) >= 0) continue;
        // Only the four direct neighbours count, so outer corners stay open. The line is one pixel
        // wide at any scale and also runs inside gaps: the clear column between Laia's legs fills
        // up at scales 1 and 2, while scale 3 leaves a clear line in its middle.
        bool edge = inkAt(px - 1, py) >= 0 || inkAt(px + 1, py) >= 0 || inkAt(px, py - 1) >= 0 ||
                    inkAt(px, py + 1) >= 0;
        if (edge) canvas.Put(x + px, y + py, ink::kOutline);
      }
  }
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      int c = inkAt(px, py);
      if (c >= 0) canvas.Put(x + px, y + py, c);
    }
}

namespace sprites {

const Sprite& LaiaStand() {
  // From the top: head in rows 0 to 10, body 11 to 15, skirt 16 to 19, legs 20 to 25. LaiaCarry,
  // LaiaHug and LaiaRaise patch this grid by row and column, so a moved hand or an added row must
  // be followed there.
  static const Sprite& s = Make(Join(Join(Join(LaiaHead(),
                                               {
                                                   "....ttuutt....",  //
                                                   "...tttuuttt...",  //
                                                   "...tTtuutttss.",  //
                                                   "...tTttuttt...",  //
                                                   "...sTttttt....",  //
                                               }),
                                          kLaiaSkirt),
                                     kLaiaLegs));
  return s;
}

const Sprite& LaiaWalk() {
  // Brings its own six leg rows in place of kLaiaLegs, so the grid stays 14 by 26 and can
  // alternate with LaiaStand at one position.
  static const Sprite& s = Make(Join(Join(LaiaHead(),
                                          {
                                              "....ttuutt....",  //
                                              "...tttuuttt...",  //
                                              "..stTtuutttss.",  //
                                              "...tTttuttt...",  //
                                              "....Tttttt....",  //
                                          }),
                                     Join(kLaiaSkirt, {
                                                          "....sS...sS...",  //
                                                          "...sS.....sS..",  //
                                                          "...bB.....bB..",  //
                                                          "..bbB.....bB..",  //
                                                          "..bbbB....bbbb",  //
                                                          "..BBBB....BBBB",  //
                                                      })));
  return s;
}

// Sword arm stretched forward: the hand at the right edge, row 12.
const Sprite& LaiaSwing() {
  // The body rows are 16 cells wide and the rest 14, so Make adds two clear columns on the right.
  // Flipped, these come first, and she stands two cells further right than a flipped LaiaStand.
  static const Sprite& s = Make(Join(Join(Join(LaiaHead(),
                                               {
                                                   "....ttuutt......",  //
                                                   "...tttuuttttuss.",  //
                                                   "...tTtuutttt..s.",  //
                                                   "...tTttuttt.....",  //
                                                   "...sTttttt......",  //
                                               }),
                                          kLaiaSkirt),
                                     kLaiaLegs));
  return s;
}

// Both hands raised forward for magic.
const Sprite& LaiaCast() {
  // Keeps the size of LaiaStand; the hands sit at columns 11 and 12 of rows 11 and 12.
  static const Sprite& s = Make(Join(Join(Join(LaiaHead(),
                                               {
                                                   "....ttuutt.ss.",  //
                                                   "...tttuutttss.",  //
                                                   "...tTtuuttt...",  //
                                                   "...tTttuttt...",  //
                                                   "....Tttttt....",  //
                                               }),
                                          kLaiaSkirt),
                                     kLaiaLegs));
  return s;
}

// Both arms thrown up for joy, alongside her head.
const Sprite& LaiaCheer() {
  static const Sprite& s = []() -> const Sprite& {
    // The arms need three rows above her head and two columns on each side, so at the same x and y
    // her head lies two cells right of and three below that of LaiaStand.
    std::vector<std::string> rows = {
        "ss..............ss",  //
        "ss..............ss",  //
        ".t..............t.",  //
    };
    for (const auto& r : LaiaHead()) rows.push_back(".t" + r + "t.");
    const std::vector<std::string> body = {
        "...ttuutt.....",  //
        "...tttuuttt...",  //
        "...tTtuuttt...",  //
        "...tTttuttt...",  //
        "....Tttttt....",  //
    };
    // The shoulders replace the last head row instead of following it, with a sleeve joined on at
    // each side. The 12 cells taken from the body plus 3 at either end give the 18 of the other
    // rows.
    rows[rows.size() - 1] = ".tt" + body[0].substr(1, 12) + "tt.";
    // Starts at 1 because row 0 is already in the shoulder row. The finished grid is 28 rows high,
    // against 26 for LaiaStand.
    for (std::size_t i = 1; i < body.size(); ++i) rows.push_back(".." + body[i] + "..");
    for (const auto& r : kLaiaSkirt) rows.push_back(".." + r + "..");
    for (const auto& r : kLaiaLegs) rows.push_back(".." + r + "..");
    return Make(rows);
  }();
  return s;
}

// Hit: eyes screwed shut, both arms up before her face against the blow.
const Sprite& LaiaHurt() {
  static const Sprite& s = []() -> const Sprite& {
    auto head = LaiaHead();
    // The open eye fills column 10 of rows 6 and 7. It is taken out of row 6 and drawn two cells
    // wide in row 7, which makes the closed lid.
    head[6] = "hHhHhhhsssssS.";
    head[7] = "hH.HhhhSsseess";
    std::vector<std::string> rows;
    // Two extra columns carry the arms: nothing beside rows 0 to 5, the hands beside rows 6 to 8,
    // a sleeve below them.
    for (std::size_t i = 0; i < head.size(); ++i)
      rows.push_back(head[i] + (i >= 6 && i <= 8 ? "ss" : (i > 8 ? "t." : "..")));
    // These rows are 12 cells long and the head rows 16; Make fills in the difference.
    for (const auto& r : std::vector<std::string>{"....ttuuttt.", "...tttuuttt.", "...tTtuuttt.",
                                                  "...tTttuttt.", "....Tttttt.."})
      rows.push_back(r);
    for (const auto& r : kLaiaSkirt) rows.push_back(r);
    for (const auto& r : kLaiaLegs) rows.push_back(r);
    return Make(rows);
  }();
  return s;
}

// One hand stretched high over her head, reaching for something that floats down to her.
const Sprite& LaiaReach() {
  static const Sprite& s = []() -> const Sprite& {
    // With these three rows the grid is 29 high, so it has to be placed three cells higher than
    // LaiaStand to keep her feet on the same floor.
    std::vector<std::string> rows = {"..............ss", "..............ss", "..............t."};
    const auto head = LaiaHead();
    for (std::size_t i = 0; i < head.size(); ++i) rows.push_back(head[i] + (i >= 1 ? "t." : ".."));
    // The arm comes down past her chin to the shoulder, so it joins the body.
    rows.back()[13] = 't';
    for (const auto& r : std::vector<std::string>{"....ttuutttttt", "...tttuuttt.", "...tTtuuttt.",
                                                  "...tTttuttt.", "...sTttttt.."})
      rows.push_back(r);
    for (const auto& r : kLaiaSkirt) rows.push_back(r);
    for (const auto& r : kLaiaLegs) rows.push_back(r);
    return Make(rows);
  }();
  return s;
}

namespace {
std::vector<std::string> TankyBody(const std::string& eyeTop, const std::string& eye,
                                   const std::string& cannon1, const std::string& cannon2) {
  // Poses differ only in rows 4, 5, 7 and 8. The strings passed in should be 22 cells long like
  // the rest, or Make would widen the grid and a flip would shift him.
  return {
      "........y.............",  //
      "........Y.............",  //
      "......qqqqq...........",  //
      ".....qqggggg..........",  //
      eyeTop,                    //
      eye,                       //
      "....gggggggCCgg.......",  //
      cannon1,                   //
      cannon2,                   //
      "..yyyyyyyyyyyyyyyy....",  //
      "..qqqqqqqqqqqqqqqqq...",  //
      "..gggggggggggggggGg...",  //
      "..gggyygggggggyygGg...",  //
      "..GGGGGGGGGGGGGGGGG...",  //
      ".DddDdddDdddDdddDddD..",  //
      "DdmmdDdmmdDdmmdDdmmdD.",  //
      "DdddddddddddddddddddD.",  //
      ".DDDDDDDDDDDDDDDDDDD..",  //
  };
}
}  // namespace

const Sprite& TankyIdle() {
  static const Sprite& s = Make(TankyBody("....qgggggcccg........", "....ggggggcwcCg.......",
                                          "....GggggggggggMMMMMm.", "....GGGGGGGGGGGMMMMMm."));
  return s;
}

// The cannon pulled back by the shot.
const Sprite& TankyFire() {
  // The barrel ends at column 18 instead of 20, with dots making up the width, so the hull stays
  // where it was. The eye gets a second white cell.
  static const Sprite& s = Make(TankyBody("....qgggggcccg........", "....ggggggcwwCg.......",
                                          "....GggggggggggMMMm...", "....GGGGGGGGGGGMMMm..."));
  return s;
}

// A happy, squinting eye.
const Sprite& TankyCheer() {
  // The upper eye row becomes plain armour and the lower one loses its white, which leaves a
  // narrow slit.
  static const Sprite& s = Make(TankyBody("....qgggggggggg.......", "....ggggggcccCg.......",
                                          "....GggggggggggMMMMMm.", "....GGGGGGGGGGGMMMMMm."));
  return s;
}

const Sprite& Villager() {
  // VillagerCheer and VillagerTend find his arms by position, columns 2-3 and 12-13 of rows 14 to
  // 19. Redrawing them here means changing those patches too.
  static const Sprite& s = Make({
      ".....NNNNNN.....",  //
      "....NnnnnnnN....",  //
      "....NnnnnnnN....",  //
      "....NNNNNNNN....",  //
      ".NNNNnnnnnnNNNN.",  //
      "....SssssssS....",  //
      "....sesssess....",  //
      "....sssSSsss....",  //
      "....sBBBBBBs....",  //
      "....SsBssBsS....",  //
      ".....SssssS.....",  //
      "......SssS......",  //
      "...oonnoonnoo...",  //
      "..ooonnoonnooo..",  //
      "..oOonnoonnoOo..",  //
      "..oOonnoonnoOo..",  //
      "..oOonnoonnoOo..",  //
      "..oO.nnoonn.Oo..",  //
      "..ss.bbybbb.ss..",  //
      "..SS.BBBBBB.SS..",  //
      ".....BBB.BBB....",  //
      ".....BBB.BBB....",  //
      ".....BBB.BBB....",  //
      ".....BBB.BBB....",  //
      ".....ddd.ddd....",  //
      "....dddd.dddd...",  //
  });
  return s;
}

const Sprite& OldMan() {
  // OldManCheer counts on the hands at columns 1 and 14 of rows 14 and 15 and puts the open mouth
  // at columns 7 and 8 of row 7; OldManOffer draws its arm over rows 13 to 15.
  static const Sprite& s = Make({
      ".....SSSSSS.....",  //
      "....SssssssS....",  //
      "...aSssssssSa...",  //
      "...aAAsssAAsa...",  //
      "...asessseasa...",  //
      "...asssSSsssa...",  //
      "...aaaAaaAaaa...",  //
      "...aaaaAAaaaa...",  //
      "....aaaaaaaa....",  //
      ".....aaAaaa.....",  //
      "...llaaaaaall...",  //
      "..llllaaaallll..",  //
      "..lllllaallllL..",  //
      ".lllllllylllllL.",  //
      ".slllllllllllLS.",  //
      ".sLllllyllllLLs.",  //
      "..LlllllllllLL..",  //
      "..LlllllllllLL..",  //
      "..LLllllllllLL..",  //
      "..LLlllllllLLL..",  //
      "..LLLlllllLLLL..",  //
      "..LLLLLLLLLLLL..",  //
      "...BB......BB...",  //
      "..BBB......BBB..",  //
  });
  return s;
}

const Sprite& Wizard() {
  // WizardHold takes over rows 0 to 15, from the hat to the lower beard, so changes there show in
  // both poses. The hands start at row 16.
  static const Sprite& s = Make({
      ".......P........",  //
      "......PpP.......",  //
      "......PpP.......",  //
      ".....PppyP......",  //
      ".....PpppP......",  //
      "....PpyppppP....",  //
      "....PppppypP....",  //
      "..PPPPPPPPPPPP..",  //
      "....SssssssS....",  //
      "....srSssSrs....",  //
      "....aaaaaaaa....",  //
      "....aaAaaAaa....",  //
      "...ppaaaaaapp...",  //
      "..pppaaAaaappp..",  //
      "..ppppaaaapppp..",  //
      ".pppppaaaappppP.",  //
      ".ssppppaapppPss.",  //
      "..pppppppppppP..",  //
      "..PppppyppppPP..",  //
      "..PPpppppppPPP..",  //
      "..PPPppppppPPP..",  //
      ".PPPPPPPPPPPPPP.",  //
  });
  return s;
}

// The wizard holding something up in his right hand, the arm raised out of its sleeve: the
// hand at the grid's row 10, columns 16-17; his other hand hidden in the robe.
const Sprite& WizardRaise() {
  // Two columns wider than Wizard, both on the right. Unflipped, the two can be swapped at one x;
  // flipped, the extra columns come first and his body lands two cells further right.
  static const Sprite& s = Make({
      ".......P..........",  //
      "......PpP.........",  //
      "......PpP.........",  //
      ".....PppyP........",  //
      ".....PpppP........",  //
      "....PpyppppP......",  //
      "....PppppypP......",  //
      "..PPPPPPPPPPPP....",  //
      "....SssssssS......",  //
      "....srSssSrs......",  //
      "....aaaaaaaa....ss",  //
      "....aaAaaAaa...pSs",  //
      "...ppaaaaaappppp..",  //
      "..pppaaAaaapppp...",  //
      "..ppppaaaapppp....",  //
      ".pppppaaaappppP...",  //
      ".PpppppaapppPPP...",  //
      "..pppppppppppP....",  //
      "..PppppyppppPP....",  //
      "..PPpppppppPPP....",  //
      "..PPPppppppPPP....",  //
      ".PPPPPPPPPPPPPP...",  //
  });
  return s;
}

// The beaten wizard on his knees, seen from the front: the hat drooping over his bowed head,
// eyes shut, his robe spread on the floor around his folded legs, both hands flat on the
// floor.
const Sprite& WizardKneel() {
  // Has 17 rows against Wizard's 22, so he must be placed five cells lower to rest on the same
  // floor. Clear cells in rows 12 to 15 part the arms from the robe.
  static const Sprite& s = Make({
      ".........P..........",  //
      "........PpP.........",  //
      ".......PpppP........",  //
      "......PppyppP.......",  //
      ".....PpppppppP......",  //
      "...PPPPPPPPPPPPPP...",  //
      ".....SSssssssSS.....",  //
      ".....seessseess.....",  //
      ".....aaaaaaaaaa.....",  //
      "....paaaAaaAaaap....",  //
      "...pppaaaaaaaappp...",  //
      "..pppppaaaaaappppp..",  //
      "..ppp.ppppppppp.ppp.",  //
      ".ppp..ppppyppp..ppp.",  //
      ".pp..pppppppppp..pp.",  //
      "ss..PPppppppppPP..ss",  //
      "SsPPPPPPPPPPPPPPPPSs",  //
  });
  return s;
}

const Sprite& Diamond() {
  // The outline is symmetrical but the white glint is not: it sits at column 3, and a flip moves
  // it to column 5.
  static const Sprite& s = Make({
      "..IiiiI..",  //
      ".IiwiiiI.",  //
      "IIIIIIIII",  //
      ".IiiiiiI.",  //
      "..IiiiI..",  //
      "...IiI...",  //
      "....I....",  //
  });
  return s;
}

}  // namespace sprites
}  // namespace laia::picgen
