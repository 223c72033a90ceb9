#include "kit.h"
namespace laia::picgen {}
namespace laia::picgen {
std::vector<Picture> MakeFinale() {
  return {};
}
}  // namespace laia::picgen
