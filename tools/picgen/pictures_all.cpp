// The list of every picture file, in the order the storyboard tells them.
#include "art.h"

namespace laia::picgen {

std::vector<Picture> AllPictures() {
  std::vector<Picture> all;
  auto add = [&](std::vector<Picture> group) {
    for (auto& p : group) all.push_back(std::move(p));
  };
  all.push_back(MakeCredits());
  all.push_back(MakeTitle());
  add(MakeIntro());
  add(MakePlaces());
  add(MakeBattle());
  add(MakeTrades());
  all.push_back(MakeGameOver());
  add(MakeFinale());
  return all;
}

}  // namespace laia::picgen
