/*
 * Checks the recording view that other service tests use in place of a real window. Calls leave
 * their arguments in public lists that a test reads afterwards, and questions are answered from a
 * queue the test fills beforehand.
 */
#include <gtest/gtest.h>

#include "RecordingMainView.h"

namespace vexel::shell {
namespace {

TEST(RecordingMainView, KeepsWhatTheCallsLeaveAndAnswersFromItsQueues) {
    testing::RecordingMainView view;
    view.ScriviLog("Decoding Vexel...", false);
    const TreeNode part = view.AddVSTStructure(kNoTreeNode, {"Certificate:", ""});
    view.AddVSTStructure(part, {"Serial Number:", "01"});
    view.boxAnswers.push_back(BoxAnswer::Yes);

    EXPECT_EQ(view.MessageBox(BoxIcon::Warning, "sure?", BoxButtons::YesNo, BoxAnswer::No),
              BoxAnswer::Yes);
    // The queue held one Yes and the first question used it up, so this one falls back to the
    // default answer passed last.
    EXPECT_EQ(view.MessageBox(BoxIcon::Warning, "again?", BoxButtons::YesNo, BoxAnswer::No),
              BoxAnswer::No);
    ASSERT_EQ(view.messageLog.size(), 1u);
    EXPECT_FALSE(view.messageLog[0].ticked);
    ASSERT_EQ(view.certificateTree.size(), 2u);
    EXPECT_EQ(view.certificateTree[1].parent, part);
    // Only two nodes exist, so 7 names no possible parent.
    EXPECT_THROW(view.AddVSTStructure(7, {}), std::out_of_range);
    EXPECT_FALSE(view.DownloadSecureBlackBox("https://example.invalid/a.xsl", "a.xsl"));
}

TEST(RecordingMainView, TableMessagesExpandLineBreaks) {
    testing::RecordingMainView view;
    view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors, 10);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Error 10: Unable to decompress Vexel datastream!");
    // An index with no text raises instead of showing an empty box.
    EXPECT_THROW(view.ShowTableMessage(BoxIcon::Error, MessageTable::Errors, 36),
                 std::out_of_range);
}

}  // namespace
}  // namespace vexel::shell
