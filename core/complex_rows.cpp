#include "complex_rows.h"

#include "ln2.h"

#include <cmath>
#include <new>

void new_complex_rows(complex_row_matrix& matrix, int rows, int cols)
{
    // new[] of a negative count throws std::bad_array_new_length, a
    // std::bad_alloc; the value-initialising () makes every entry null.
    matrix = new std::complex<double>*[rows]();
    for (int r = 0; r < rows; ++r)
        matrix[r] = new std::complex<double>[cols]();
}

void delete_complex_rows(complex_row_matrix matrix, int rows)
{
    if (matrix == nullptr)
        return;
    for (int r = 0; r < rows; ++r)
        delete[] matrix[r];
    delete[] matrix;
}

int candidate_count(int exponent)
{
    // Repeated squaring over the bits of |exponent|: every product is a
    // power of two, hence exact up to 2^1023.
    unsigned magnitude = exponent < 0 ? 0u - static_cast<unsigned>(exponent)
                                      : static_cast<unsigned>(exponent);
    double result = 1.0;
    double base = 2.0;
    for (; magnitude != 0; magnitude >>= 1) {
        if (magnitude & 1u)
            result *= base;
        base *= base;
    }
    if (exponent < 0)
        result = 1.0 / result;
    return static_cast<int>(result);
}

int bits_per_dimension(int K, int N)
{
    // For K = 2^k the quotient is k or a hair above (2^29 gives
    // 29.000000000000004), so truncation yields k.
    const int log2_K = static_cast<int>(std::log(static_cast<double>(K)) / ln_2);
    return log2_K / N;
}
