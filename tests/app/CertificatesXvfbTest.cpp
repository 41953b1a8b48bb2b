// A page over HTTPS in a real window on an X server of its own (Xvfb), driven by xdotool: the
// server is openssl's own, with a root certificate the test makes and puts among the user's
// roots; the page shows the lock in the status bar, and a click on it opens the window with
// the page's chain (its first certificate in a blue band, as there are two).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/GrafPort.h"
#include "tests/support/XvfbBrowser.h"

namespace certificates_xvfb_test {

namespace fs = std::filesystem;

bool Accepts(uint16_t port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

// A root, a server certificate for 127.0.0.1 signed by it, and openssl serving the folder's
// files over TLS on a port of its own until the object goes.
class OpenSSLServer {
public:
    explicit OpenSSLServer(const fs::path& inDir) : mDir(inDir) {
        const std::string make =
            "cd '" + mDir.string() +
            "' && "
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj '/CN=Tolm Test Root' "
            "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign && "
            "openssl req -newkey rsa:2048 -nodes -keyout leaf.key -out leaf.csr -subj '/CN=127.0.0.1' && "
            "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > leaf.ext && "
            "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out leaf.pem -days 30 "
            "-extfile leaf.ext";
        if (RunProgram({"sh", "-c", "(" + make + ") >/dev/null 2>&1"}, {}) != 0) return;
        // It takes a port the system gives and names it in its first lines ("ACCEPT host:port").
        RunProgram({"sh", "-c",
                    "cd '" + mDir.string() +
                        "' && exec openssl s_server -accept 127.0.0.1:0"
                        " -cert leaf.pem -key leaf.key -WWW >server.out 2>/dev/null"},
                   {}, &mServer);
        XvfbBrowser::WaitFor([&] {
            std::ifstream out(mDir / "server.out");
            const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
            const size_t at = text.find("ACCEPT 127.0.0.1:");
            if (at == std::string::npos || text.find('\n', at) == std::string::npos) return false;
            mPort = uint16_t(std::atoi(text.c_str() + at + 17));
            return true;
        });
    }
    ~OpenSSLServer() {
        if (mServer > 0) {
            kill(mServer, SIGTERM);
            waitpid(mServer, nullptr, 0);
        }
    }
    bool Running() const { return mServer > 0 && Accepts(mPort); }
    std::string URL(const std::string& inPath) const { return "https://127.0.0.1:" + std::to_string(mPort) + inPath; }

private:
    fs::path mDir;
    uint16_t mPort = 0;
    pid_t mServer = 0;
};

bool IsLockGold(uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r > 150 && g > 100 && g < 180 && b < 80;
}

bool IsBandBlue(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xD8E4FF; }

TEST(CertificatesXvfb, ASecurePageShowsTheLockWhichOpensItsChain) {
    const fs::path dir = fs::temp_directory_path() / ("tolm-certs-xvfb-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "secure.html") << "<html><head><title>Secure Page</title></head><body><p>Secret "
                                          "text</p></body></html>";
    {
        OpenSSLServer server(dir);
        ASSERT_TRUE(server.Running()) << "openssl could not make the certificates or serve them";
        // The root among the user's roots, as an import leaves it.
        XvfbBrowser browser({server.URL("/secure.html")}, [&](const std::string& profile) {
            const fs::path folder = fs::path(profile) / "data/Tolm/Certificates";
            fs::create_directories(folder);
            fs::copy_file(dir / "ca.pem", folder / "0000000001.cert");
        });
        ASSERT_TRUE(browser.Running()) << "Xvfb did not start or the program did not run";
        const std::string w = browser.WaitForTitle("Secure Page");
        ASSERT_NE(w, "") << "the page was not shown";
        // The lock sits in the status bar, the bottom 16 rows, left of the pop-up and feed buttons.
        int32_t lockH = -1, lockV = -1;
        auto lock = browser.WaitForShot(w, [&](const GrafPort& shot) {
            for (int32_t v = shot.Height() - 16; v < shot.Height(); ++v)
                for (int32_t h = shot.Width() - 80; h < shot.Width(); ++h)
                    if (h >= 0 && v >= 0 && IsLockGold(shot.GetPixel(h, v))) {
                        lockH = h;
                        lockV = v;
                        return CountPixels(shot, shot.Width() - 80, shot.Height() - 16, shot.Width(), shot.Height(),
                                           IsLockGold) > 20;
                    }
            return false;
        });
        ASSERT_NE(lock, nullptr);
        ASSERT_GE(lockH, 0) << "no lock in the status bar";
        EXPECT_EQ(browser.Click(w, lockH + 3, lockV + 2), 0) << "xdotool could not click";
        const std::string chain = browser.WaitForTitle("Certificates");
        ASSERT_NE(chain, "") << "the click did not open the chain";
        EXPECT_NE(browser.WaitForShot(chain,
                                      [](const GrafPort& shot) {
                                          return CountPixels(shot, 0, 0, shot.Width(), shot.Height(), IsBandBlue) >
                                                 1000;
                                      }),
                  nullptr)
            << "the chain's first certificate has no blue band";
    }
    fs::remove_all(dir);
}

}  // namespace certificates_xvfb_test
