// The modification count, driven by the undo notifications of every text view.
#include "app/TambrelCtrl.hpp"

namespace tambrel {

void TambrelCtrl::changeNotif(Sender) {
  if (save_cnt < 0) return;
  ++save_cnt;
  mainWin.setDocumentEdited(true);
}

void TambrelCtrl::undoNotif(Sender) {
  --save_cnt;
  if (save_cnt == 0) mainWin.setDocumentEdited(false);
}

}  // namespace tambrel
