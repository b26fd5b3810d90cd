/*
 * Checks the overlays that cover a window during long work, and the about box. A WaitOverlays
 * object keeps a shield and a panel for a host window: ShowWait(true) puts them up and blocks that
 * window's input, and ShowWait(false) for the same host removes them. The main menu handed to
 * SetMainMenu is shared between the hosts, so the tests hand it over before the first ShowWait.
 * The dots of the panel's text are driven by calling TimerTick directly, and the about box runs on
 * a harness that records clipboard texts, opened addresses and messages.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ui/about/TFrm_About.h"
#include "ui/kit/ClickLabel.h"
#include "ui/support/UiHarness.h"
#include "ui/wait/TFrm_WaitLoading1.h"
#include "ui/wait/WaitOverlays.h"

namespace {

// A host window with a button and a main menu of two levels, one item not built.
struct Host {
    // The window owns the button and the actions through its central widget and its menus, so the
    // raw pointers below stay valid as long as the Host does.
    Host() {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        // The mnemonic gives the button Alt+B, one of the three ways in that the input test tries.
        button = new QPushButton(QStringLiteral("按钮(&B)"));
        layout->addWidget(button);
        window.setCentralWidget(central);
        QMenu* menu = window.menuBar()->addMenu(QStringLiteral("系统(&S)"));
        plain = menu->addAction(QStringLiteral("数据库配置"));
        QMenu* sub = menu->addMenu(QStringLiteral("子菜单"));
        nested = sub->addAction(QStringLiteral("子项"));
        unbuilt = menu->addAction(QStringLiteral("图文配置"));
        // The mark is what keeps this item disabled when an overlay goes and the rest of the menu
        // is enabled again.
        WaitOverlays::SetUnbuilt(unbuilt);
        window.resize(800, 500);
        window.show();
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    QMainWindow window;
    QPushButton* button;
    QAction* plain;
    QAction* nested;
    QAction* unbuilt;
    int clicks = 0;
};

}  // namespace

TEST(WaitOverlayMarks, GrowToSixDotsThenStartAgainAndDropOtherDots) {
    QWidget host;
    host.resize(600, 400);
    TFrm_WaitLoading1 overlay(&host, TFrm_WaitLoading1::Role::Panel);
    overlay.SetContentText(QStringLiteral("正在连接数据库，请稍候......"));
    // Until the first tick the text is shown exactly as it was set, its own six dots included.
    EXPECT_EQ(overlay.ContentText(), QStringLiteral("正在连接数据库，请稍候......"));
    QStringList seen;
    for (int tick = 0; tick < 8; ++tick) {
        overlay.TimerTick();
        // Only the tail after the fixed wording is kept, so the list below shows the dots alone.
        // The first tick already drops the six dots of the text and begins at one.
        seen << overlay.ContentText().mid(QStringLiteral("正在连接数据库，请稍候").size());
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("."), QStringLiteral(".."), QStringLiteral("..."),
                                 QStringLiteral("...."), QStringLiteral("....."), QStringLiteral("......"),
                                 QStringLiteral("."), QStringLiteral("..")}));

    // The dot inside "1.5" goes as well, since every dot of the text counts as a mark. The eight
    // ticks above ended at two dots and this one gives three, so a new text does not restart the
    // count.
    overlay.SetContentText(QStringLiteral("版本1.5加载中"));
    overlay.TimerTick();
    EXPECT_EQ(overlay.ContentText(), QStringLiteral("版本15加载中..."));

    overlay.SetContentText(QStringLiteral("......"));
    overlay.TimerTick();
    EXPECT_EQ(overlay.ContentText(), QStringLiteral("......")) << "a text of marks only stays as it is";
}

TEST(WaitOverlayPanel, ShrinksForSmallHostsAndStaysCentred) {
    struct Case {
        QSize host;
        QSize panel;
    };
    // The cases show which side decides. A 400 wide host gets 80 percent of its width (320) and a
    // height of 144; a wide but low host keeps 450 and gets half its height (150 gives 75).
    // Narrowness wins over lowness: 300x100 gives 240x144, a panel taller than its host.
    const QList<Case> cases{
        {{800, 500}, {450, 180}}, {{800, 150}, {450, 75}}, {{400, 500}, {320, 144}}, {{300, 100}, {240, 144}}};
    for (const Case& c : cases) {
        EXPECT_EQ(TFrm_WaitLoading1::PanelSizeFor(c.host), c.panel) << c.host.width() << "x" << c.host.height();
    }
    QWidget small;
    small.resize(400, 160);
    small.show();
    WaitOverlays overlays;
    overlays.ShowWait(true, QStringLiteral("正在加载数据，请稍候......"), &small);
    const QRect panel = overlays.PanelOverlay()->PanelGeometry();
    EXPECT_EQ(panel.size(), QSize(320, 144));
    // For the 400x160 host this is (40, 8).
    EXPECT_EQ(panel.topLeft(), QPoint((400 - 320) / 2, (160 - 144) / 2));
    small.resize(700, 300);
    // A resize of the host moves the panel but keeps its size: (700 - 320) / 2 = 190 and (300 -
    // 144) / 2 = 78. A panel sized anew for 700x300 would be 450x180 and start at (125, 60).
    EXPECT_TRUE(WaitFor([&] { return overlays.PanelOverlay()->PanelGeometry().topLeft() == QPoint(190, 78); }));
}

TEST(WaitOverlayInput, HostTakesNoInputAndMenusComeBackAfterwards) {
    Host host;
    WaitOverlays overlays;
    overlays.SetMainMenu(host.window.menuBar());
    overlays.ShowWait(true, QStringLiteral("正在启动服务，请稍候......"), &host.window);
    ASSERT_TRUE(overlays.Shield() && overlays.PanelOverlay());
    EXPECT_TRUE(overlays.PanelOverlay()->IsAnimating());
    EXPECT_EQ(overlays.PanelOverlay()->ContentText(), QStringLiteral("正在启动服务，请稍候......"));

    // QTest delivers these events to the widget it is given, whatever lies on top of it, so
    // covering the button is not enough to keep the count at zero. Mouse, focus key and shortcut
    // are tried separately because each reaches the button by another path.
    QTest::mouseClick(host.button, Qt::LeftButton);
    QTest::keyClick(host.button, Qt::Key_Space);
    QTest::keyClick(&host.window, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(host.clicks, 0);
    EXPECT_FALSE(host.plain->isEnabled());
    // The item of the submenu is checked too, because switching off only the first level would
    // leave it enabled.
    EXPECT_FALSE(host.nested->isEnabled());

    overlays.ShowWait(false, QString(), &host.window);
    EXPECT_EQ(overlays.Shield(), nullptr);
    EXPECT_TRUE(host.plain->isEnabled());
    EXPECT_TRUE(host.nested->isEnabled());
    EXPECT_FALSE(host.unbuilt->isEnabled()) << "a command not in this build stays disabled";
    QTest::mouseClick(host.button, Qt::LeftButton);
    EXPECT_EQ(host.clicks, 1);
}

TEST(WaitOverlayInput, CloseButtonHidesBothAndGivesTheHostBack) {
    Host host;
    WaitOverlays overlays;
    overlays.SetMainMenu(host.window.menuBar());
    overlays.ShowWait(true, QStringLiteral("正在退出系统，请稍候......"), &host.window);
    // The close button gives input and menu back at once, while the work that showed the overlay
    // may still be running. The later ShowWait(false) then meets a pair that is already hidden and
    // must still drop it.
    QTest::mouseClick(overlays.PanelOverlay()->CloseButton(), Qt::LeftButton);
    ASSERT_TRUE(overlays.Shield()) << "the overlays stay in existence until ShowWait(false)";
    EXPECT_FALSE(overlays.Shield()->isVisible());
    EXPECT_FALSE(overlays.PanelOverlay()->isVisible());
    EXPECT_TRUE(host.plain->isEnabled());
    QTest::mouseClick(host.button, Qt::LeftButton);
    EXPECT_EQ(host.clicks, 1);
    overlays.ShowWait(false, QString(), &host.window);
    EXPECT_EQ(overlays.PanelOverlay(), nullptr);
}

// The main window's exit overlay over a dialog that is still connecting: each window keeps its
// own pair, removing one leaves the other, and the menu stays off while any is shown.
TEST(WaitOverlayInput, EachWindowKeepsItsOwnOverlay) {
    Host host;
    // A second top-level window without a parent, so its overlays are independent of the main
    // window's and only the menu is shared.
    QWidget dialog;
    dialog.resize(600, 400);
    auto* dialogButton = new QPushButton(QStringLiteral("连接数据库"), &dialog);
    int dialogClicks = 0;
    QObject::connect(dialogButton, &QPushButton::clicked, [&] { ++dialogClicks; });
    dialog.show();
    WaitOverlays overlays;
    overlays.SetMainMenu(host.window.menuBar());

    overlays.ShowWait(true, QStringLiteral("正在连接数据库，请稍候......"), &dialog);
    // The pointer is kept to compare identity: a panel replaced by the second ShowWait would fail
    // the check even if it showed the same text.
    TFrm_WaitLoading1* dialogPanel = overlays.PanelOverlay(&dialog);
    overlays.ShowWait(true, QStringLiteral("正在退出系统，请稍候......"), &host.window);
    ASSERT_EQ(overlays.PanelOverlay(&dialog), dialogPanel) << "the exit overlay leaves the dialog's alone";
    ASSERT_NE(overlays.PanelOverlay(&host.window), nullptr);
    EXPECT_EQ(overlays.PanelOverlay(&host.window)->ContentText(), QStringLiteral("正在退出系统，请稍候......"));
    EXPECT_EQ(dialogPanel->ContentText(), QStringLiteral("正在连接数据库，请稍候......"));

    overlays.ShowWait(false, QString(), &dialog);
    EXPECT_EQ(overlays.Shield(&dialog), nullptr);
    ASSERT_NE(overlays.Shield(&host.window), nullptr) << "the dialog's removal leaves the exit overlay";
    EXPECT_FALSE(host.plain->isEnabled()) << "the menu stays off while the exit overlay shows";
    // Input is blocked per window, unlike the menu: the main window still refuses the click while
    // the dialog already takes it.
    QTest::mouseClick(host.button, Qt::LeftButton);
    QTest::mouseClick(dialogButton, Qt::LeftButton);
    EXPECT_EQ(host.clicks, 0);
    EXPECT_EQ(dialogClicks, 1) << "the dialog takes input again";

    // The other order, and "X" on one of two.
    overlays.ShowWait(true, QStringLiteral("正在连接数据库，请稍候......"), &dialog);
    overlays.ShowWait(false, QString(), &host.window);
    EXPECT_NE(overlays.Shield(&dialog), nullptr);
    EXPECT_FALSE(host.plain->isEnabled());
    // The menu follows the visible overlays, not the existing ones. The dialog's pair is only
    // hidden here, yet the menu comes back because nothing else is showing.
    QTest::mouseClick(overlays.PanelOverlay(&dialog)->CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(host.plain->isEnabled());
    overlays.ShowWait(false, QString(), &dialog);
    EXPECT_EQ(overlays.Shield(), nullptr);
}

// A host that goes away takes its overlays with it; the others stay usable.
TEST(WaitOverlayInput, AHostDestroyedUnderItsOverlayIsForgotten) {
    Host host;
    WaitOverlays overlays;
    overlays.SetMainMenu(host.window.menuBar());
    auto dialog = std::make_unique<QWidget>();
    dialog->show();
    overlays.ShowWait(true, QStringLiteral("正在连接数据库，请稍候......"), dialog.get());
    // The host dies with its overlay still up and no ShowWait(false) for it, so its entry has to
    // go with it; a kept one would point to a destroyed widget.
    dialog.reset();
    EXPECT_EQ(overlays.Shield(), nullptr);
    overlays.ShowWait(true, QStringLiteral("正在退出系统，请稍候......"), &host.window);
    overlays.ShowWait(false, QString(), &host.window);
    EXPECT_EQ(overlays.Shield(), nullptr);
    // An entry left over from the dead dialog would still count as shown and keep the menu off
    // here.
    EXPECT_TRUE(host.plain->isEnabled());
}

TEST(AboutBox, ShowsVersionAndCopiesLinksBeforeOpeningThem) {
    UiHarness h;
    h.setup.qq = QStringLiteral("12345678");
    h.setup.qqHost = QStringLiteral("wpa.example.com");
    h.setup.phone = QStringLiteral("010-12345678");
    TFrm_About about(h.services, nullptr);
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于我们"));
    EXPECT_EQ(about.VersionLabel()->text(), QStringLiteral("V1.5(Build2026061501)通用版[A1-S1]Windows64位"));
    EXPECT_EQ(about.CopyrightLabel()->text(), QStringLiteral("版权所有 © 2026 测试公司"));

    QTest::mouseClick(about.WebLink(), Qt::LeftButton);
    QTest::mouseClick(about.QqLink(), Qt::LeftButton);
    // The second link copies the bare number, while the address opened for it is built from the
    // configured host and that number.
    EXPECT_EQ(h.clipboard.texts, (QStringList{QStringLiteral("https://www.example.com"), QStringLiteral("12345678")}));
    ASSERT_EQ(h.shell.opened.size(), 2);
    EXPECT_EQ(h.shell.opened[0], QUrl(QStringLiteral("https://www.example.com")));
    EXPECT_EQ(h.shell.opened[1],
              QUrl(QStringLiteral("https://wpa.example.com/msgrd?v=3&uin=12345678&site=qq&menu=yes")));
    SaveScreenshot(about, QStringLiteral("about_box.png"));

    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

TEST(AboutBox, LinksWithoutAnAddressSaySoInsteadOfOpening) {
    UiHarness h;
    // The web address is emptied by hand; the contact number is simply not set in this test. Each
    // click must give its own message, in click order, and open nothing.
    h.values.webAddress.clear();
    TFrm_About about(h.services, nullptr);
    about.show();
    QTest::mouseClick(about.WebLink(), Qt::LeftButton);
    QTest::mouseClick(about.QqLink(), Qt::LeftButton);
    EXPECT_TRUE(h.shell.opened.isEmpty());
    EXPECT_EQ(h.info.infos,
              (QStringList{QStringLiteral("未设置官方网站地址！"), QStringLiteral("未设置QQ联系方式！")}));
}
