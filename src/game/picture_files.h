// The names of the game's 37 picture files, the only list of them: the window looks for a
// folder holding any of them, the picture build draws each, and the tests write or check
// each. Lower case, as the game asks for them; DOS knows no case, so a search ignores it.
#pragma once

#include <array>
#include <string_view>

namespace laia {

inline constexpr std::array<std::string_view, 37> kPictureFiles = {
    // The opening and the places of the world map.
    "intro1.gif", "intro2.gif", "intro3.gif", "intro4.gif", "intro5.gif", "mebrok1.gif",
    "title.gif", "talk1.gif", "talk2.gif", "ecave.gif", "etower1.gif",
    // The battles.
    "batt1.gif", "laiaatck.gif", "tankyatc.gif", "laiaspec.gif", "tankyspc.gif", "combatck.gif",
    "enmatck.gif", "winbatle.gif",
    // The trade scenes, game over and the finale.
    "mouse1.gif", "mouse2.gif", "mouse3.gif", "mouse4.gif", "mouse5.gif", "mouse21.gif",
    "mouse22.gif", "mouse23.gif", "mouse24.gif", "mouse25.gif", "gm1.gif", "t1.gif", "t2.gif",
    "t3.gif", "tt1.gif", "tt2.gif", "tt3.gif", "tt4.gif"};

}  // namespace laia
