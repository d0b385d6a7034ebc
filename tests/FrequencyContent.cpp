#include "FrequencyContent.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iterator>

namespace qn::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;

void fft (std::vector<std::complex<double>>& x)
{
    const auto n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * pi / (double) len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const auto a = x[i + k];
                const auto b = x[i + k + len / 2] * w;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
}
} // namespace

std::vector<double> magnitudesDb (const float* samples, size_t n)
{
    static constexpr double a[] = { 0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                    0.01081174209837, 0.00077658482522, 0.00001388721735 };
    std::vector<std::complex<double>> x (n);
    for (size_t i = 0; i < n; ++i)
    {
        double w = 0.0;
        for (size_t k = 0; k < std::size (a); ++k)
            w += (k % 2 == 0 ? 1.0 : -1.0) * a[k] * std::cos (2.0 * pi * (double) k * (double) i / (double) n);
        x[i] = w * (double) samples[i];
    }
    fft (x);
    std::vector<double> db (n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        db[i] = 20.0 * std::log10 (std::abs (x[i]) + 1e-30);
    return db;
}

OtherComponents strongestBesides (const std::vector<double>& db, size_t toneBin)
{
    // The tone's peak within two bins of where it should be (the window's main lobe is seven
    // bins wide on each side).
    const auto from = toneBin >= 2 ? toneBin - 2 : 0;
    const auto peak = *std::max_element (db.begin() + (long) from, db.begin() + (long) std::min (toneBin + 3, db.size()));
    OtherComponents worst { -1000.0, 0 };
    for (size_t i = 0; i < db.size(); ++i)
        if ((i + 10 < toneBin || i > toneBin + 10) && db[i] - peak > worst.belowTone)
            worst = { db[i] - peak, i };
    return worst;
}
} // namespace qn::test
