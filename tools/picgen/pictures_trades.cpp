#include "kit.h"
namespace laia::picgen {}
namespace laia::picgen {
std::vector<Picture> MakeTrades() {
  return {};
}
Picture MakeGameOver() {
  return MakeCredits();
}
}  // namespace laia::picgen
