// Texts from outside the program (a server's answer quoted in a message, an account set's
// name from the business database) are shown as written, never read as markup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "ui/kit/DesktopServices.h"
#include "ui/main/MainStatusBar.h"
#include "ui/support/LiteralText.h"

namespace {

const QString kMarkup = QStringLiteral(R"(<a href="https://evil.example/x">x</a><b>y</b>)");

struct SeenBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    bool literal = false;
};

// Runs show, which opens a modal message box, and looks at the box once it is up; then
// presses its first button.
SeenBox LookAtTheBox(const std::function<void()>& show) {
    SeenBox seen;
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) seen = {label->text(), label->textFormat(), ShownLiterally(*label)};
        box->buttons().constFirst()->click();
    });
    show();
    return seen;
}

TEST(OutsideTextTest, MessageBoxesQuoteAServersAnswerAsItIs) {
    MessageBoxInfo boxes;
    const QString answer = QStringLiteral("钉盘验证失败！详细信息：") + kMarkup;
    for (const bool question : {false, true}) {
        const SeenBox seen = LookAtTheBox([&] {
            if (question) {
                boxes.AskYesNo(answer);
            } else {
                boxes.ShowInfo(answer);
            }
        });
        EXPECT_EQ(seen.text, answer) << (question ? "question" : "information");
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_TRUE(seen.literal);
    }
}

TEST(OutsideTextTest, TheStatusBarShowsAnAccountSetsNameAsItIs) {
    MainStatusBar bar;
    bar.SetPanels(QStringLiteral("当前账套：") + kMarkup, QStringLiteral("运行中"));
    const QList<QLabel*> panels = bar.findChildren<QLabel*>();
    const auto account =
        std::find_if(panels.begin(), panels.end(), [](const QLabel* label) { return label->text().contains(kMarkup); });
    ASSERT_NE(account, panels.end());
    EXPECT_EQ((*account)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(ShownLiterally(**account));
}

}  // namespace
