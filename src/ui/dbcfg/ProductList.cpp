#include "ui/dbcfg/ProductList.h"

namespace ProductList {

const QList<Product>& All() {
    static const QList<Product> products{
        {QStringLiteral("云杉一号5.1"), 51},     {QStringLiteral("云杉二号6.4"), 64},
        {QStringLiteral("云杉三号6.5"), 65},     {QStringLiteral("云杉四号7.1"), 71},
        {QStringLiteral("云杉五号9.2"), 92},     {QStringLiteral("云杉六号9.4"), 94},
        {QStringLiteral("云杉七号10.2"), 102},   {QStringLiteral("云杉八号12.2"), 122},
        {QStringLiteral("云杉九号13.2"), 132},   {QStringLiteral("云杉十号16.2"), 162},
        {QStringLiteral("云杉十一号26.2"), 262}, {QStringLiteral("云杉十二号27.2"), 272},
    };
    return products;
}

int IndexOfCode(int code) {
    const QList<Product>& products = All();
    for (int i = 0; i < products.size(); ++i) {
        if (products.at(i).code == code) return i;
    }
    return -1;
}

QString DefaultSystemDatabase(int code) { return QStringLiteral("KIV%1_System").arg(code); }

QString CodeText(int code) {
    const QString digits = QString::number(code);
    return digits.left(digits.size() - 1) + u'.' + digits.right(1);
}

}  // namespace ProductList
