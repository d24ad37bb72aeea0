#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"

namespace tambrel {

void TambrelCtrl::awakeFromNib() { createMainPop(); }

}  // namespace tambrel
