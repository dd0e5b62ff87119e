// The payload handlers' values that live as long as the main window (the current document, the
// style-sheet base of the last XML, the folder of the document list), with the folders and
// options of the settings taken afresh at every call. Everything that hands the payload code a
// document (the decode driver, files opened from disk, the document-list grid) goes through it.
#pragma once

#include "PayloadContext.h"

namespace vexel::ui {

class TFormMain;

payload::PayloadContext& PayloadSession(TFormMain& window);

}  // namespace vexel::ui
