// Passphrases of sealed pages on the command line: read from a file (never from an argument,
// which other users of the machine can see), or typed at the terminal without echo.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/cli_command.h"

namespace jb::cli {

namespace {

// A line typed at the controlling terminal with echo off; nothing when there is none.
std::optional<protect::SecretBytes> AskTerminal(const std::string& prompt) {
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    termios old{};
    const bool quiet = ::tcgetattr(tty, &old) == 0;
    if (quiet) {
        termios noEcho = old;
        noEcho.c_lflag &= static_cast<tcflag_t>(~ECHO);
        noEcho.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &noEcho);
    }
    [[maybe_unused]] auto shown = ::write(tty, prompt.data(), prompt.size());
    protect::SecretBytes line(4096);
    std::size_t length = 0;
    char c = 0;
    while (length < line.Size() && ::read(tty, &c, 1) == 1 && c != '\n') line.Data()[length++] = c;
    if (quiet) ::tcsetattr(tty, TCSAFLUSH, &old);
    ::close(tty);
    c = 0;
    if (length > 0 && line.Data()[length - 1] == '\r') --length;
    line.Resize(length);
    return line;
}

}  // namespace

protect::SecretBytes ReadPassphraseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read the passphrase file " + path);
    std::string read(std::istreambuf_iterator<char>(in), {});
    // One line ending closes the passphrase; it is no part of it.
    std::size_t length = read.size();
    if (length > 0 && read[length - 1] == '\n') --length;
    if (length > 0 && read[length - 1] == '\r') --length;
    protect::SecretBytes passphrase(length);
    read.copy(passphrase.Data(), length);
    std::fill(read.begin(), read.end(), '\0');
    return passphrase;
}

std::optional<protect::SecretBytes> PassphraseOfPage(const Args& args, int n) {
    if (auto file = args.Value("passphrase-file")) return ReadPassphraseFile(*file);
    return AskTerminal("Passphrase of page " + std::to_string(n) + ": ");
}

protect::SecretBytes NewPassphrase(const Args& args) {
    std::optional<protect::SecretBytes> passphrase;
    if (auto file = args.Value("passphrase-file")) {
        passphrase = ReadPassphraseFile(*file);
    } else {
        passphrase = AskTerminal("Passphrase for the sealed page: ");
        if (!passphrase) throw std::invalid_argument("give the passphrase with --passphrase-file F");
        std::optional<protect::SecretBytes> again = AskTerminal("Type it again: ");
        if (!again || again->View() != passphrase->View())
            throw std::invalid_argument("the two passphrases differ; the page is not added");
    }
    if (passphrase->Size() < protect::kMinPassphrase)
        throw std::invalid_argument("a passphrase has at least " + std::to_string(protect::kMinPassphrase) +
                                    " characters");
    return std::move(*passphrase);
}

}  // namespace jb::cli
