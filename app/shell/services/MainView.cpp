/*
 * Shows texts of the view's current message tables through its virtual methods; a bad index throws
 * before any box opens.
 */
#include "MainView.h"

#include "TextRoutines.h"

namespace vexel::shell {

const std::string& MainView::Text(MessageTable table, int index) const {
    return Messages().Text(table, index);
}

void MainView::ShowTableMessage(BoxIcon icon, MessageTable table, int index) {
    MessageBox(icon, ExpandLineBreaks(Text(table, index)));
}

}  // namespace vexel::shell
