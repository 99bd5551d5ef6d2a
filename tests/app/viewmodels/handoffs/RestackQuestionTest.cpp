/*
 * Checks the question put to the user when a target already has stacks: its wording, and what each
 * answer triggers. RestackQuestion::For turns the stack lines into an optional question, and Ask
 * shows it through the PromptsPanel and calls the given function with the restack flag once the
 * user has answered.
 */
#include "viewmodels/handoffs/RestackQuestion.h"

#include "viewmodels/prompts/PromptsPanel.h"

#include "../ViewModelFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Name becomes the end of the generated test's name, so it must be unique within the suite and
// hold only characters GoogleTest accepts there.
struct QuestionCase {
    std::string Name;
    std::vector<std::string> Lines;
    QString Title;
    QString Message;
    QString UseText;
};

class RestackQuestionWording : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(RestackQuestionWording, ListsTheStacksAndNamesBothAnswers) {
    const std::optional<RestackQuestion> question = RestackQuestion::For(GetParam().Lines);
    // An assertion and not an expectation, because the lines below dereference the optional.
    ASSERT_TRUE(question);
    EXPECT_EQ(question->Title, GetParam().Title);
    EXPECT_EQ(question->Message, GetParam().Message);
    EXPECT_EQ(question->UseText, GetParam().UseText);
    EXPECT_EQ(question->AgainText, QStringLiteral("Stack again"));
}

// One line gives the singular wording and two give the plural, in the title, the message and the
// button alike. The message puts each stack on its own line behind two blanks, so a change of
// wording has to be made in both forms.
INSTANTIATE_TEST_SUITE_P(
    Stacks, RestackQuestionWording,
    ::testing::Values(
        QuestionCase{"One",
                     {"Ha: 20 good frames, made Sep 1, 22:10"},
                     "Use the stack you have?",
                     "This target has a stack already:\n  Ha: 20 good frames, made Sep 1, 22:10\n\nStart the workflows "
                     "from it, or stack the frames again (for new frames, or other stacking settings). New stacks "
                     "replace these.",
                     "Use this stack"},
        QuestionCase{
            "Two",
            {"M 94 Panel 1 \u00b7 Ha: 4 good frames, made Sep 1, 22:10  \u26a0 too few to take satellite trails out",
             "M 94 Panel 2 \u00b7 Ha: 12 frames, rejected ones too, made Sep 2, 01:00"},
            "Use the stacks you have?",
            QString::fromUtf8("This target has stacks already:\n  M 94 Panel 1 \u00b7 Ha: 4 good frames, made "
                              "Sep 1, 22:10  \u26a0 too few to take satellite trails out\n  M 94 Panel 2 "
                              "\u00b7 Ha: 12 frames, rejected ones too, made Sep 2, 01:00\n\nStart the "
                              "workflows from them, or stack the frames again (for new frames, or other "
                              "stacking settings). New stacks replace these."),
            "Use these stacks"}),
    [](const auto& info) { return info.param.Name; });

// An empty list yields no question at all, not a question with an empty list in it.
TEST(RestackQuestion, NoStoredStackAsksNothing) {
    EXPECT_EQ(RestackQuestion::For({}), std::nullopt);
}

class RestackQuestionAsked : public ViewModelFixture {};

TEST_F(RestackQuestionAsked, EachAnswerOpensWithItsRestackAndACancelOpensNothing) {
    // One line is enough for a question to exist, so the optional is dereferenced directly.
    const RestackQuestion question = *RestackQuestion::For({"Ha: 2 good frames, made Sep 1, 22:10"});
    PromptsPanel& prompts = *m_viewModel.Prompts();
    std::vector<bool> opened;
    const auto open = [&](bool restack) { opened.push_back(restack); };

    question.Ask(prompts, open);
    EXPECT_TRUE(prompts.IsConfirmVisible());
    EXPECT_EQ(prompts.ConfirmTitle(), question.Title);
    EXPECT_EQ(prompts.ConfirmActionText(), QStringLiteral("Use this stack"));
    EXPECT_EQ(prompts.ConfirmSecondText(), QStringLiteral("Stack again"));
    EXPECT_FALSE(prompts.IsConfirmDestructive());
    EXPECT_TRUE(opened.empty()) << "nothing opens before the answer";
    prompts.Confirm();
    // Each answer closes the question, so it is asked anew for the next one.
    question.Ask(prompts, open);
    prompts.ConfirmSecond();
    question.Ask(prompts, open);
    prompts.CancelConfirm();
    // Three questions leave two entries: false from Confirm, which uses the stack, true from
    // ConfirmSecond, which stacks again, and none from the cancel.
    EXPECT_EQ(opened, (std::vector<bool>{false, true}));
    EXPECT_FALSE(prompts.IsConfirmVisible());
}

} // namespace
} // namespace halvorn::app
