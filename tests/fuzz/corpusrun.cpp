// The main of a fuzz target built without libFuzzer: feeds it every file of the folders
// (or the files) named on the command line once, in name order, so that the corpus runs as
// a test with any compiler. A target that finds a fault aborts, which fails the test.
//
//   fuzz_<name>_corpus <corpus folder or file> ...

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Defined by the targets that set something up once.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv)
{
    // The targets write only to temporary folders; the home is one too, so that nothing
    // can reach the real one.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/.config");
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/.local/share");

    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(argument);
        if (info.isDir()) {
            const QDir folder(argument);
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name))
                files << folder.filePath(name);
        } else if (info.isFile()) {
            files << argument;
        } else {
            std::fprintf(stderr, "No such corpus: %s\n", argv[i]);
            return 1;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "No input: give a corpus folder or files\n");
        return 1;
    }

    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
        // A copy of its own, so that AddressSanitizer sees a read past the input's end.
        const auto data = std::make_unique<uint8_t[]>(size_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), data.get());
        LLVMFuzzerTestOneInput(data.get(), size_t(bytes.size()));
    }
    std::fprintf(stderr, "%lld inputs read\n", static_cast<long long>(files.size()));
    return 0;
}
