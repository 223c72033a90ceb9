// The places of the world, tested in a fixed order against the player's cell: people who
// talk and trade, the cave, the towers, the empty tree, the deadly spikes and the finale
// tower, then the obstacles and the four borders of the board (movement.cpp).
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "game/game.h"
#include "game/game_state.h"
#include "game/movement.h"
#include "picture/show_gif.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace laia {

namespace {

using Lines = std::initializer_list<std::string_view>;

struct Cell {
  std::int16_t row;
  std::int16_t column;
};

bool At(Cell cell) {
  return gameState.playerRow == cell.row && gameState.playerCol == cell.column;
}

// The picture, then the lines over its top rows from the cursor the mode switch left at
// row 1, column 1, in the text colour the picture screen starts with.
void ShowLines(std::string_view picture, Lines lines) {
  ShowGif(picture, 0.0f);
  for (std::string_view line : lines) PrintText(line, true);
}

void Raise(std::int16_t& flag) {
  flag = 1;
}

void MoveDownTwo() {
  gameState.playerRow = static_cast<std::int16_t>(gameState.playerRow + 2);
}

// The pause leaves its key in the keyboard buffer for the next pass: a move key walks off,
// any other key brings the same place back.
void WaitForKey() {
  Pause(0);
}

void HungryMan() {
  if (gameState.fishReceived == 0) {
    ShowLines("talk1.gif", {"-I am so hungry,do you have some food?"});
    WaitForKey();
  } else if (gameState.diamondReceived == 1) {
    ShowLines("talk1.gif", {"That was great...but i am still a little hungry!"});
    WaitForKey();
  } else {
    ShowLines("talk1.gif",
              {"-Is that a fish?", "", "The man takes the fish from Laias hand.",
               "and starts to eat it.", "O thanks,here take this diamond.", "I don\xEFt need it!"});
    Raise(gameState.diamondReceived);
    WaitForKey();
    DiamondTradeScene();
  }
}

void Fisherman() {
  if (gameState.rodReceived == 0) {
    ShowLines("talk2.gif",
              {"Hello,do you got a fishrod?", "Well,if you find one,please give it to me."});
    WaitForKey();
  } else if (gameState.fishReceived == 1) {
    ShowLines("talk2.gif", {"I am going to catch many fishes with this one!"});
    WaitForKey();
  } else {
    ShowLines("talk2.gif", {"Wow, a fishrod!", "The man tries the fishrod.", "And gets a big fish!",
                            "Here is a big fish! Please take it."});
    Raise(gameState.fishReceived);
    WaitForKey();
    FishTradeScene();
  }
}

void ManWhoLostTheLamp() {
  if (gameState.lampReceived == 0) {
    ShowLines("talk1.gif", {"For ten years ago i left", "a lamp at that tree.",
                            "and someone took it.", "Man,i could need a lamp now!"});
  } else if (gameState.rodReceived == 1) {
    ShowLines("talk1.gif", {"I have searched so long for this lamp!"});
  } else {
    ShowLines("talk1.gif", {"Ohh,there is the lamp!", "Can you give it to me,please?", "Thanks! ",
                            "Here,take this fishing rod.", "I don\xEFt need it anymore!"});
    Raise(gameState.rodReceived);
  }
  WaitForKey();
}

void PowerstoneTower() {
  ShowLines("etower1.gif", {"This is the tower where the Powerstone once was.",
                            "But nowdays a wizard lives here."});
  MoveDownTwo();
  WaitForKey();
}

void BigTower() {
  ShowLines("etower1.gif", {"The tower is big!", "But there isn\xEFt anything inside."});
  MoveDownTwo();
  WaitForKey();
}

void Cave() {
  if (gameState.mirrorFound == 0) {
    ShowLines("ecave.gif", {"You walk down in the old cave.", "And you find a mirror there."});
    Raise(gameState.mirrorFound);
  } else {
    ShowLines("ecave.gif", {"There isn\xEFt anything in the cave."});
  }
  MoveDownTwo();
  WaitForKey();
}

void ManWhoWantsAMirror() {
  if (gameState.mirrorFound == 0) {
    ShowLines("talk1.gif", {"Have you got a mirror. I need one!", "Please find a mirror and you",
                            "will get rewarded!"});
  } else if (gameState.lampReceived == 1) {
    ShowLines("talk1.gif", {"Thanks for the mirror!"});
  } else {
    ShowLines("talk1.gif", {"Ohh,a mirror! Thanks,here,you can get this old lamp!",
                            "I got it for ten years ago!"});
    Raise(gameState.lampReceived);
  }
  WaitForKey();
}

void Talk(std::string_view picture, Lines lines) {
  ShowLines(picture, lines);
  WaitForKey();
}

// The empty tree has no picture: its line goes to the world screen at the cursor, row 1
// after a move's clearing, row 24 when the map was drawn since.
void EmptyTree() {
  PrintText("There is nothing here.", true);
  WaitForKey();
}

struct Place {
  Cell cell;
  bool onlyWithDiamond;  // the finale tower stands only after the last trade
  void (*act)();
};

// Tested in this order; the first place on the player's cell acts and no other.
constexpr std::array<Place, 17> kPlaces{{
    {{11, 10}, true, [] { PlayFinale(); }},
    {{20, 45}, false, HungryMan},
    {{10, 25}, false, Fisherman},
    {{10, 75},
     false,
     [] { Talk("talk2.gif", {"Whatch out for spikes,you die if you hit them!"}); }},
    {{23, 20}, false, ManWhoLostTheLamp},
    {{15, 15},
     false,
     [] { Talk("talk1.gif", {"Ohh,it is Laia,and Tanky to,what are you doing here?"}); }},
    {{5, 75}, false, [] { Talk("talk2.gif", {"Hello laia,how are you? And how are Tanky?"}); }},
    {{5, 40}, false, [] { GameOver(); }},
    {{15, 70}, false, [] { GameOver(); }},
    {{24, 60},
     false,
     [] {
       Talk("talk2.gif",
            {"That tower is empty,someone tooked", "everything in it for ten years ago."});
     }},
    {{21, 50}, false, PowerstoneTower},
    {{21, 40}, false, BigTower},
    {{15, 60}, false, [] { Talk("talk1.gif", {"There is a cave here nearby."}); }},
    {{10, 50}, false, Cave},
    {{20, 10}, false, ManWhoWantsAMirror},
    {{5, 5},
     false,
     [] {
       Talk("talk2.gif",
            {"If the powerball just wasn\xEFt lost.", "Now there have commed monsters to our",
             "peacfull world. But as last time!", "I hope someone save us!"});
     }},
    {{8, 18}, false, EmptyTree},
}};

}  // namespace

PlaceOutcome CheckPlace() {
  for (const Place& place : kPlaces) {
    if (place.onlyWithDiamond && gameState.diamondReceived != 1) continue;
    if (!At(place.cell)) continue;
    place.act();
    return PlaceOutcome::ActedAndCameBack;
  }
  if (ObstacleEntry() || BorderEntry()) return PlaceOutcome::ActedAndCameBack;
  return PlaceOutcome::NoMatch;
}

}  // namespace laia
