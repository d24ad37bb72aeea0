#pragma once

#include "platform/TextView.hpp"

namespace tambrel::editor {

// Comments out the lines that the selection touches (the cursor's line when
// nothing is selected) with the dialect's line comment, or, when every one
// of them that holds anything is commented out already, takes the comment
// away again. Lines with nothing on them are left alone. One step to undo.
void toggleLineComments(platform::TextView editor);

}  // namespace tambrel::editor
