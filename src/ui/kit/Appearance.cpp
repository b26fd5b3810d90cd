#include "ui/kit/Appearance.h"

#include <QHash>

// The pictures are compiled into the static `ui` library; its resources register only when
// something calls their initialiser (which must live outside any namespace).
static void RegisterPictures() { Q_INIT_RESOURCE(pictures); }

namespace Appearance {

namespace {

const QStringList kSansFallbacks{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"),
                                 QStringLiteral("DejaVu Sans")};
const QStringList kSerifFallbacks{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};

QString PicturePath(const QString& name) {
    static const bool registered = (RegisterPictures(), true);
    Q_UNUSED(registered);
    return QStringLiteral(":/pictures/") + name;
}

QIcon LoadIcon(const QString& name) { return QIcon(PicturePath(name)); }

}  // namespace

void InstallFontFallbacks() {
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

// Each icon is made once. An icon made anew from its file on every call brings a new engine,
// and every repaint of the transfer list then loads, converts and caches the picture again
// under that engine's key: the process grows until Qt's pixmap cache is full.
// Never destroyed, so no icon outlives the application it was made in.
QIcon StatusImage(int imageIndex) {
    static const QHash<int, QIcon>* const images = new QHash<int, QIcon>{
        {0, LoadIcon(QStringLiteral("status_reminder.png"))}, {4, LoadIcon(QStringLiteral("status_error.png"))},
        {5, LoadIcon(QStringLiteral("status_success.png"))},  {8, LoadIcon(QStringLiteral("status_failure.png"))},
        {9, LoadIcon(QStringLiteral("status_start.png"))},    {10, LoadIcon(QStringLiteral("status_stop.png"))}};
    return images->value(imageIndex);
}

QIcon ToolImage(int imageIndex) {
    static const QList<QIcon>* const images = new QList<QIcon>{
        LoadIcon(QStringLiteral("tool_service_on.png")), LoadIcon(QStringLiteral("tool_service_off.png")),
        LoadIcon(QStringLiteral("tool_database.png")),   LoadIcon(QStringLiteral("tool_pictures.png")),
        LoadIcon(QStringLiteral("tool_reset.png")),      LoadIcon(QStringLiteral("tool_exit.png"))};
    return imageIndex >= 0 && imageIndex < images->size() ? images->at(imageIndex) : QIcon();
}

QIcon Emblem() {
    QIcon icon;
    for (const QString& size : {QStringLiteral("16"), QStringLiteral("32"), QStringLiteral("64")}) {
        icon.addFile(PicturePath(QStringLiteral("emblem_") + size + QStringLiteral(".png")));
    }
    return icon;
}

QPixmap Picture(const QString& name) { return QPixmap(PicturePath(name)); }

}  // namespace Appearance
