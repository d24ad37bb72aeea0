#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <utility>

class QPlainTextEdit;

// The floors: what the machine itself needs for each measured operation,
// done the plainest way, with nothing of the program in between.
namespace tambrel::bench {

// Starts command with /bin/sh -c, reads its standard output to the end and
// waits for it.
void runShellAndWait(const std::string& command);

// Starts command with /bin/sh -c and drains its standard output, keeping
// nothing; answers the number of bytes.
long long drainShellOutput(const std::string& command);

// Starts command with /bin/sh -c and answers its standard output.
std::string shellOutput(const std::string& command);

// Starts command with /bin/sh -c and reads its standard output and standard
// error with poll to their ends, keeping all of each; answers the two sizes.
std::pair<std::size_t, std::size_t> collectShellStreams(const std::string& command);

// Replaces file with the bytes the safe way: a new file beside it, one
// write, fsync, rename over the old one.
void replaceFileSafely(const std::filesystem::path& file, const std::string& bytes);

// Sets the text of the view and lets the event loop show it.
void showPlainText(QPlainTextEdit& view, const QString& text);

// Reads the file with one fread, decodes it as UTF-8 and shows it as above.
void freadAndShow(const std::filesystem::path& file, QPlainTextEdit& view);

// Writes the bytes to a new file with one fwrite.
void fwriteNewFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace tambrel::bench
