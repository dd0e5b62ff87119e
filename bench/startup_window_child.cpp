// The program as it starts, reporting its first painted main window.
#include "ProgramEntry.h"
#include "TFormMain.h"
#include "first_paint_signal.h"

int main(int argc, char** argv) {
    return vexel::ui::RunProgram(argc, argv,
                                 [](vexel::ui::TFormMain& form) { new FirstPaintSignal(form); });
}
