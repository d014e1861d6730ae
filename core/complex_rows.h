// Complex row matrices and their owner, and the counts derived from sizes.
#pragma once

#include "core/errors.h"

#include <complex>

// An array of row pointers, each to its own zero-filled array of complex
// numbers. The matrix does not know its size: its creator keeps both counts.
using complex_row_matrix = std::complex<double>**;

// Creates a rows x cols matrix of 0 + 0i. The row-pointer array is stored into
// `matrix` before any row exists and its entries read null until their row is
// created, so a creation that throws part-way leaves a matrix that
// delete_complex_rows(matrix, rows) releases completely. A negative count, or
// memory that cannot be had, throws std::bad_alloc (or a type derived from it).
void new_complex_rows(complex_row_matrix& matrix, int rows, int cols);

// Releases rows 0..rows-1 (null entries are skipped), then the row-pointer
// array (a null matrix is skipped).
void delete_complex_rows(complex_row_matrix matrix, int rows);

// 2^exponent, truncated to int: exact for 0 <= exponent <= 30, 0 for a
// negative exponent.
int candidate_count(int exponent);

// bits = trunc(ln K / ln 2) / N: the bits carried by each transmit dimension
// when K candidate vectors of N entries are supplied. Valid for K >= 1, N >= 1.
int bits_per_dimension(int K, int N);

// Owns a complex row matrix together with the row count it was created
// with, so that every exit, an exception included, releases it, a partly
// created matrix too.
class complex_rows {
public:
    complex_rows() = default;
    complex_rows(complex_row_matrix adopted, int rows) : m_(adopted), rows_(rows) {}
    complex_rows(const complex_rows&) = delete;
    complex_rows& operator=(const complex_rows&) = delete;
    ~complex_rows() { release(); }

    // The count is recorded before creation starts: a throw part-way
    // still releases what was made.
    void create(int rows, int cols)
    {
        release();
        rows_ = rows;
        new_complex_rows(m_, rows, cols);
    }
    void release()
    {
        delete_complex_rows(m_, rows_);
        m_ = nullptr;
        rows_ = 0;
    }
    // Gives up ownership: the caller now releases the matrix.
    complex_row_matrix take()
    {
        complex_row_matrix m = m_;
        m_ = nullptr;
        rows_ = 0;
        return m;
    }
    complex_row_matrix get() const { return m_; }

private:
    complex_row_matrix m_ = nullptr;
    int rows_ = 0;
};
