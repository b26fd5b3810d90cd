// The name a store keeps a replaced copy under: beside the file, dated, never longer than
// the store takes.
#include <gtest/gtest.h>

#include <QDateTime>

#include "stores/KeptCopyName.h"
#include "support/QtPrinters.h"

namespace {

// Only the last dot starts the extension, so "合同..jpg" keeps its first dot, and the leading dot of
// ".profile" starts none. The limit is counted in UTF-8 bytes, not characters.
TEST(KeptCopyName, DateGoesBeforeTheExtensionAndLongStemsAreCut) {
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    const QString longStem = QString(80, QChar(0x56FE));                       // 240 bytes in UTF-8
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(70);  // 280 bytes
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("a.jpg"), QStringLiteral("a.20240506070809.jpg")},
        {QStringLiteral("l_图文.PNG"), QStringLiteral("l_图文.20240506070809.PNG")},
        {QStringLiteral("noext"), QStringLiteral("noext.20240506070809")},
        {QStringLiteral("合同..jpg"), QStringLiteral("合同..20240506070809.jpg")},
        {QStringLiteral(".profile"), QStringLiteral(".profile.20240506070809")},
    };
    for (const auto& [name, kept] : cases) EXPECT_EQ(KeptCopyName::For(name, when), kept) << name.toStdString();

    for (const QString& stem : {longStem, emoji}) {
        const QString kept = KeptCopyName::For(stem + QStringLiteral(".jpg"), when);
        EXPECT_LE(kept.toUtf8().size(), KeptCopyName::kMaxBytes) << kept.toStdString();
        EXPECT_TRUE(kept.endsWith(QStringLiteral(".20240506070809.jpg"))) << kept.toStdString();
        // The suffix ".20240506070809.jpg" has 1 + 14 + 4 = 19 characters; what stands before it
        // must be an uncut beginning of the stem.
        EXPECT_TRUE(stem.startsWith(kept.left(kept.size() - 19))) << kept.toStdString();
        // An emoji is two UTF-16 units. A cut between them would leave a lone surrogate, which
        // toUtf8() writes as these three replacement bytes.
        EXPECT_FALSE(kept.toUtf8().contains("\xEF\xBF\xBD"));  // no half character
    }
}

}  // namespace
