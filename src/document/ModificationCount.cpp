// The modification count, driven by the undo notifications of every text view.
#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"

namespace tambrel {

void TambrelCtrl::changeNotif(Sender) {
  if (state::save_cnt < 0) return;
  ++state::save_cnt;
  mainWin.setDocumentEdited(true);
}

void TambrelCtrl::undoNotif(Sender) {
  --state::save_cnt;
  if (state::save_cnt == 0) mainWin.setDocumentEdited(false);
}

}  // namespace tambrel
