// Marks the main window busy while a decode or a payload handler runs: the commands that would
// start another are disabled meanwhile, and a close asked for meanwhile happens afterwards.
#pragma once

#include "TFormMain.h"

namespace vexel::ui {

class BusyScope {
  public:
    explicit BusyScope(TFormMain& form) : form_(form), wasBusy_(form.busy_) {
        if (!wasBusy_) form_.SetBusy(true);
    }
    ~BusyScope() {
        if (!wasBusy_) form_.SetBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TFormMain& form_;
    bool wasBusy_;
};

}  // namespace vexel::ui
