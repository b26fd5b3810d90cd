/*
 * Supplies the fonts, icons and pictures of the user interface. Every picture is reached through
 * one path helper, which registers the compiled-in resources before the first path is handed out.
 * Font substitutes are set up separately by a call of their own, and the font getters merely name
 * the preferred family.
 */
#include "ui/Appearance.h"

#include <QHash>

// The pictures are compiled into the static `ui` library; its resources register only when
// something calls their initialiser (which must live outside any namespace).
static void RegisterPictures() { Q_INIT_RESOURCE(pictures); }

namespace Appearance {

namespace {

// Tried in order; the Chinese face comes first so that Chinese text finds its glyphs.
const QStringList kSansFallbacks{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"),
                                 QStringLiteral("DejaVu Sans")};
const QStringList kSerifFallbacks{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};

QString PicturePath(const QString& name) {
    // A function-local static runs the registration once, on first use, even when several threads
    // arrive together; the comma expression only gives it a value to store.
    static const bool registered = (RegisterPictures(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/pictures/") + name;
}

}  // namespace

void InstallFontFallbacks() {
    // The Chinese and the English name of a face are separate keys, so each needs its own
    // substitutes.
    for (const QString& face : {QStringLiteral("Segoe UI"), QStringLiteral("微软雅黑"),
                                QStringLiteral("Microsoft YaHei"), QStringLiteral("宋体"), QStringLiteral("SimSun")}) {
        QFont::insertSubstitutions(face, kSansFallbacks);
    }
    for (const QString& face : {QStringLiteral("华文新魏"), QStringLiteral("STXinwei")}) {
        QFont::insertSubstitutions(face, kSerifFallbacks);
    }
}

QFont WindowFont() { return QFont(QStringLiteral("Segoe UI"), 9); }

QFont VersionFont() { return QFont(QStringLiteral("华文新魏"), 10); }

QIcon StatusImage(int imageIndex) {
    static const QHash<int, QString> names{
        {0, QStringLiteral("status_reminder.png")}, {4, QStringLiteral("status_error.png")},
        {5, QStringLiteral("status_success.png")},  {8, QStringLiteral("status_failure.png")},
        {9, QStringLiteral("status_start.png")},    {10, QStringLiteral("status_stop.png")}};
    // The indices have gaps: 5 finds the success picture, while 1 finds nothing and yields a null
    // icon.
    const auto it = names.constFind(imageIndex);
    return it == names.constEnd() ? QIcon() : QIcon(PicturePath(*it));
}

QIcon ToolImage(int imageIndex) {
    static const QStringList names{QStringLiteral("tool_service_on.png"), QStringLiteral("tool_service_off.png"),
                                   QStringLiteral("tool_database.png"),   QStringLiteral("tool_pictures.png"),
                                   QStringLiteral("tool_reset.png"),      QStringLiteral("tool_exit.png")};
    // Valid indices are 0 to 5; the check keeps at() within the list.
    if (imageIndex < 0 || imageIndex >= names.size()) return {};
    return QIcon(PicturePath(names.at(imageIndex)));
}

QIcon Emblem() {
    QIcon icon;
    // One icon carries three sizes, so Qt can pick the closest instead of scaling a single
    // picture.
    for (const QString& size : {QStringLiteral("16"), QStringLiteral("32"), QStringLiteral("64")}) {
        icon.addFile(PicturePath(QStringLiteral("emblem_") + size + QStringLiteral(".png")));
    }
    return icon;
}

QPixmap Picture(const QString& name) { return QPixmap(PicturePath(name)); }

}  // namespace Appearance
