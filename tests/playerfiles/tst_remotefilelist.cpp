// The remote file list's model: rows added a slice at a time and taken out at once, as the
// player-file page fills and empties it, under the model tester, also seen through a sorting
// proxy.

#include "guitestmain.h"
#include "playerfiles/remotefilelist.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QSortFilterProxyModel>

using namespace marlow2;

namespace {

// A listing of folder: a sub-folder "sub", a link "lnk", the dot file ".hidden" at the
// second place, and files f0.jpg ... f<files-1>.jpg of i bytes each.
FTPListing listingOf(const QString &folder, int files)
{
    QList<FTPListItem> items;
    const auto add = [&](const QString &name, bool directory, bool link, double size) {
        FTPListItem item;
        item.Name = name;
        item.Path = folder + QLatin1Char('/') + name;
        item.Size = size;
        item.IsDirectory = directory;
        item.IsLink = link;
        item.IsFile = !directory && !link;
        item.LastModified = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
        items << item;
    };
    add(QStringLiteral("sub"), true, false, 4096);
    add(QStringLiteral(".hidden"), false, false, 1);
    add(QStringLiteral("lnk"), false, true, 9);
    for (int i = 0; i < files; ++i)
        add(QStringLiteral("f%1.jpg").arg(i), false, false, i);
    return FTPListing(folder, items);
}

QStringList names(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data().toString();
    return out;
}

// A model whose count runs one row past the rows it holds, as a fault in the count would.
class OneRowTooMany : public RemoteFileModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : RemoteFileModel::rowCount(parent) + 1;
    }
};

} // namespace

class TestRemoteFileList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fillSortRefillClear()
    {
        RemoteFileModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(&model);
        QAbstractItemModelTester sortedTester(
            &sorted, QAbstractItemModelTester::FailureReportingMode::QtTest);
        sorted.sort(0, Qt::DescendingOrder);

        // Filled in slices: a slice adds at most the rows asked for; a dot file is no row.
        model.setListing(listingOf(QStringLiteral("/a"), 2500));
        QCOMPARE(model.rowCount(), 0);
        QList<int> slices;
        while (!model.atEnd())
            slices << model.addRows(1000);
        QCOMPARE(slices, (QList<int> { 1000, 1000, 502 }));
        QCOMPARE(model.rowCount(), 2502);
        QCOMPARE(model.item(1).Path, QStringLiteral("/a/lnk"));
        QCOMPARE(model.item(2502).Path, QString());
        const auto cells = [&model](int row) {
            QStringList texts;
            for (int column = 0; column < model.columnCount(); ++column)
                texts << model.index(row, column).data().toString();
            return texts;
        };
        QCOMPARE(cells(0), (QStringList { "sub", "4 KB", "2024-01-02 03:04:05" }));
        QCOMPARE(model.index(0, 0).data(Qt::FontRole).value<QFont>().bold(), true);
        QCOMPARE(model.index(1, 0).data(Qt::FontRole).value<QFont>().italic(), true);
        QVERIFY(!model.index(2, 0).data(Qt::FontRole).isValid());
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Date Modified"));

        // The proxy follows every slice, sorted.
        QCOMPARE(sorted.rowCount(), 2502);
        QCOMPARE(names(sorted).mid(0, 3), (QStringList { "sub", "lnk", "f999.jpg" }));

        // A new listing: the rows before go at once, then the new ones come.
        model.setListing(listingOf(QStringLiteral("/b"), 2));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(sorted.rowCount(), 0);
        QCOMPARE(model.listing().Path, QStringLiteral("/b"));
        QCOMPARE(model.addRows(1000), 4);
        QVERIFY(model.atEnd());
        QCOMPARE(names(model), (QStringList { "sub", "lnk", "f0.jpg", "f1.jpg" }));
        QCOMPARE(names(sorted), (QStringList { "sub", "lnk", "f1.jpg", "f0.jpg" }));

        // Emptied: the rows go, the listing stays.
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(sorted.rowCount(), 0);
        QCOMPARE(model.listing().Count(), 5);
    }

    // A row the count claims but the model does not hold has nothing in it: the model tester
    // and a view go through every row the count gives, and must not read past the rows.
    void aRowNotHeldHasNothing()
    {
        OneRowTooMany model;
        model.setListing(listingOf(QStringLiteral("/a"), 2));
        while (!model.atEnd())
            model.addRows(10);
        QCOMPARE(model.rowCount(), 5);
        const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("f1.jpg"));
        for (int column = 0; column < model.columnCount(); ++column) {
            for (const int role : { int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::DecorationRole), int(Qt::FontRole) })
                QVERIFY2(!model.index(4, column).data(role).isValid(), qPrintable(QStringLiteral("column %1, role %2").arg(column).arg(role)));
        }
    }
};

MARLOW2_GUI_TEST_MAIN(TestRemoteFileList)
#include "tst_remotefilelist.moc"
