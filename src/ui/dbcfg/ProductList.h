#pragma once

#include <QList>
#include <QString>

// The business applications the database dialog offers, with the codes stored as Soft_ID.
struct Product {
    QString name;
    int code;
};

namespace ProductList {

// The twelve products, in the order of the product box.
const QList<Product>& All();
// Position of the product with the code, or -1.
int IndexOfCode(int code);
// "KIV" + code + "_System": the system database a product installs by default.
QString DefaultSystemDatabase(int code);
// The code with a "." before its last digit: 51 gives "5.1", 102 gives "10.2".
QString CodeText(int code);

}  // namespace ProductList
