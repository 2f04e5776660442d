// Hashes one file the way the hash report does and prints the digest and the
// time taken: "<hex> <seconds>".  hash_vs_openssl.sh compares it with openssl.
#include "session/HashReport.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_hash FILE\n");
        return 2;
    }
    const auto begin = std::chrono::steady_clock::now();
    const QString digest = tavrisk::hashFile(QString::fromLocal8Bit(argv[1]));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    if (digest.isEmpty()) return 1;
    std::printf("%s %.6f\n", digest.toLatin1().constData(), took.count());
    return 0;
}
