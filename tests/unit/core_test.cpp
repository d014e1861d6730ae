#include "core/complex_rows.h"
#include "core/dimensions.h"
#include "core/memory_plan.h"
#include "core/received_table.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/support.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

TEST(ComplexRows, NewMatrixHoldsPositiveZeroEverywhere)
{
    complex_rows m;
    m.create(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(bits_of(m.get()[r][c].real()), 0u);
            EXPECT_EQ(bits_of(m.get()[r][c].imag()), 0u);
        }
}

TEST(ComplexRows, EmptyShapesExistAndRelease)
{
    complex_row_matrix no_rows = nullptr;
    new_complex_rows(no_rows, 0, 5);
    EXPECT_NE(no_rows, nullptr);
    delete_complex_rows(no_rows, 0);

    complex_row_matrix no_cols = nullptr;
    new_complex_rows(no_cols, 2, 0);
    EXPECT_NE(no_cols[0], nullptr);
    EXPECT_NE(no_cols[1], nullptr);
    delete_complex_rows(no_cols, 2);
}

TEST(ComplexRows, NegativeCountThrowsAllocationFailureAndCreatesNoRow)
{
#ifdef SORVANE_SANITIZE
    // AddressSanitizer's operator new ends the process on a failed
    // allocation, whatever its options, instead of throwing.
    GTEST_SKIP() << "operator new does not throw under AddressSanitizer";
#endif
    complex_row_matrix m = nullptr;
    EXPECT_THROW(new_complex_rows(m, -1, 4), std::bad_alloc);
    EXPECT_EQ(m, nullptr);

    // The row array exists before the first row fails: its entries read
    // empty, and the partial matrix releases.
    EXPECT_THROW(new_complex_rows(m, 3, -2), std::bad_alloc);
    ASSERT_NE(m, nullptr);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(m[r], nullptr);
    delete_complex_rows(m, 3);
}

TEST(Dimensions, CandidateCount)
{
    const struct { int exponent, expected; } cases[] = {
        {0, 1}, {1, 2}, {8, 256}, {20, 1048576}, {30, 1073741824}, {-1, 0}, {-30, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(candidate_count(c.exponent), c.expected) << c.exponent;
}

TEST(Dimensions, BitsPerDimension)
{
    const struct { int K, N, expected; } cases[] = {
        {16, 2, 2}, {15, 2, 1}, {1, 1, 0}, {1, 3, 0}, {1 << 29, 1, 29}, {4096, 6, 2},
        {64, 2, 3}, {63, 1, 5}, {2, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bits_per_dimension(c.K, c.N), c.expected) << "K=" << c.K << " N=" << c.N;
    // Every exact power of two keeps its exponent, one below it loses one.
    for (int k = 0; k <= 30; ++k) {
        EXPECT_EQ(bits_per_dimension(1 << k, 1), k) << k;
        if (k > 1) {
            EXPECT_EQ(bits_per_dimension((1 << k) - 1, 1), k - 1) << k;
        }
    }
}

TEST(Dimensions, WorkedTable)
{
    const struct { int M, N, K, Ns, T, Nr, bits, Np, Mp, L; } cases[] = {
        {4, 2, 16, 2, 1, 4, 2, 2, 4, 16},
        {4, 2, 15, 2, 1, 4, 1, 2, 4, 4},
        {4, 4, 16, 2, 2, 2, 1, 4, 4, 16},
        {5, 4, 16, 2, 2, 2, 1, 4, 4, 16},
        {8, 2, 64, 1, 2, 4, 3, 2, 8, 64},
        {2, 6, 4096, 4, 1, 2, 2, 4, 2, 256},
        {2, 1, 1, 1, 1, 2, 0, 1, 2, 1},
        {1, 2, 4, 1, 2, 0, 1, 2, 0, 4},
    };
    for (const auto& c : cases) {
        const entry_dimensions e = derive_entry_dimensions(c.M, c.N, c.K, c.Ns);
        EXPECT_EQ(e.T, c.T);
        EXPECT_EQ(e.Nr, c.Nr);
        EXPECT_EQ(e.bits, c.bits);
        const used_dimensions u = derive_used_dimensions(c.Ns, e.Nr, e.T, e.bits);
        EXPECT_EQ(u.Np, c.Np);
        EXPECT_EQ(u.Mp, c.Mp);
        EXPECT_EQ(u.L, c.L) << c.M << "x" << c.N << " K=" << c.K;
    }
}

TEST(ReceivedTable, NormalisationDividesBySigmaAndTouchesNothingElse)
{
    // 3 x 3 channel; the used block is 2 x 2. Outside it every part is a
    // finite sentinel, which a division reaching too far would change.
    const rows_list h = {{{0.1, -0.7}, {1.3, 2.9}, {5.0, 6.0}},
                         {{-3.3, 0.9}, {7.1, -1e-300}, {3.0, 1.0}},
                         {{9.0, 8.0}, {-0.3, 12.0}, {1.0, -1.0}}};
    for (double noise_power : {1.0, 4.0, 2.0, 3.0}) {
        complex_rows H;
        fill_rows(H, h);
        normalize_channel(H.get(), noise_power, 2, 2);
        const double sigma = std::sqrt(noise_power);
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                const cplx before = h[j][k];
                const cplx after = H.get()[j][k];
                const bool used = j < 2 && k < 2;
                EXPECT_TRUE(same_bits(used ? before.real() / sigma : before.real(), after.real()));
                EXPECT_TRUE(same_bits(used ? before.imag() / sigma : before.imag(), after.imag()));
            }
    }
    // The fixture tells division by sigma from multiplication by 1/sigma.
    EXPECT_NE(bits_of(0.1 / std::sqrt(3.0)), bits_of(0.1 * (1.0 / std::sqrt(3.0))));
}

TEST(ReceivedTable, RowDotStartsFromTheFirstProductAndAddsInOrder)
{
    // (-1)(0) - (0)(0) is -0; a sum started from +0 would give +0.
    const cplx h1[] = {{-1.0, 0.0}};
    const cplx x1[] = {{0.0, 0.0}};
    EXPECT_TRUE(same_bits(-0.0, row_dot(h1, x1, 1).real()));

    // 1e16 + 1 rounds back to 1e16, so in increasing order the sum is 0;
    // any other grouping gives 1.
    const cplx h3[] = {{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}};
    const cplx x3[] = {{1e16, 0.0}, {1.0, 0.0}, {-1e16, 0.0}};
    EXPECT_TRUE(same_bits(0.0, row_dot(h3, x3, 3).real()));

    // (2 + 3i)(5 - 7i) = 31 + i, and the imaginary accumulator is separate.
    const cplx h2[] = {{2.0, 3.0}, {0.5, 0.0}};
    const cplx x2[] = {{5.0, -7.0}, {0.0, 4.0}};
    const cplx d = row_dot(h2, x2, 2);
    EXPECT_TRUE(same_bits(31.0, d.real()));
    EXPECT_TRUE(same_bits(3.0, d.imag()));
}

TEST(ReceivedTable, TableHoldsNormalisedReceivedPointsOfTheUsedBlock)
{
    // H is 3 x 2 with finite sentinels outside the used 2 x 1 block (NaN
    // there would hide a division reaching too far); X has an unused column
    // and an unused row full of NaN.
    const rows_list h = {{{2.0, 0.0}, {3.0, 5.0}}, {{0.0, 4.0}, {6.0, 1.0}}, {{8.0, 0.0}, {1.0, 1.0}}};
    const rows_list x = {{{1.0, 1.0}, {qnan, qnan}}, {{-1.0, 0.5}, {qnan, 0.0}}, {{qnan, qnan}, {qnan, qnan}}};
    complex_rows H, X;
    fill_rows(H, h);
    fill_rows(X, x);
    complex_rows S(build_received_table(H.get(), X.get(), 4.0, 2, 2, 1), 2);
    // sigma = 2: H becomes [1, 2i]; S[i][j] = H[j][0] * X[i][0].
    const cplx expected[2][2] = {{{1.0, 1.0}, {-2.0, 2.0}}, {{-1.0, 0.5}, {-1.0, -2.0}}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_TRUE(same_bits(expected[i][j].real(), S.get()[i][j].real())) << i << j;
            EXPECT_TRUE(same_bits(expected[i][j].imag(), S.get()[i][j].imag())) << i << j;
        }
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 2; ++k)
            if (j >= 2 || k >= 1) {
                EXPECT_TRUE(same_bits(h[j][k].real(), H.get()[j][k].real())) << j << k;
                EXPECT_TRUE(same_bits(h[j][k].imag(), H.get()[j][k].imag())) << j << k;
            }
}

TEST(ReceivedTable, EmptyBlocks)
{
    const rows_list h = {{{3.0, 1.0}}};
    const rows_list x = {{{1.0, 0.0}}, {{0.0, 1.0}}};
    {   // M' = 0: L rows of no entries, H untouched.
        complex_rows H, X;
        fill_rows(H, h);
        fill_rows(X, x);
        complex_rows S(build_received_table(H.get(), X.get(), 4.0, 2, 0, 1), 2);
        EXPECT_NE(S.get()[1], nullptr);
        EXPECT_TRUE(same_bits(3.0, H.get()[0][0].real()));
    }
    {   // L = 0: no rows, H still normalised.
        complex_rows H, X;
        fill_rows(H, h);
        fill_rows(X, x);
        complex_rows S(build_received_table(H.get(), X.get(), 4.0, 0, 1, 1), 0);
        EXPECT_TRUE(same_bits(1.5, H.get()[0][0].real()));
        EXPECT_TRUE(same_bits(0.5, H.get()[0][0].imag()));
    }
}

// A plan refuses at the array whose bytes take its running total past the
// limit, with that array's message and one report line of what the call
// needs; a product or a total beyond PTRDIFF_MAX is refused at any limit.
TEST(MemoryPlan, RefusesAtTheArrayThatPassesTheLimit)
{
    constexpr std::ptrdiff_t most = PTRDIFF_MAX;
    struct array {
        const char* message;
        std::ptrdiff_t size;
        std::ptrdiff_t counts[3];   // trailing ones take no part
    };
    const struct {
        const char* name;
        std::ptrdiff_t limit;
        std::vector<array> arrays;
        const char* refused;   // null: every array is counted
        const char* report;
    } cases[] = {
        {"exactly the limit", 1000, {{"a", 8, {5, 10, 1}}, {"b", 6, {10, 10, 1}}, {"c", 4, {0, 7, 1}}}, nullptr, ""},
        {"one byte over, at the second", 1000, {{"a", 8, {5, 10, 1}}, {"b", 601, {1, 1, 1}}, {"c", 1, {1, 1, 1}}}, "b",
         "Standard exception: the call needs 1001 bytes of memory, more than the 1000 bytes of the machine\n"},
        {"the first alone", 99, {{"a", 1, {100, 1, 1}}}, "a",
         "Standard exception: the call needs 100 bytes of memory, more than the 99 bytes of the machine\n"},
        {"a product past 2^63", most, {{"a", 16, {1LL << 31, 1LL << 31, 2}}}, "a",
         "Standard exception: the call needs more than 2^63 bytes of memory\n"},
        {"a total past 2^63", most, {{"a", 1, {most / 2 + 1, 1, 1}}, {"b", 1, {most / 2 + 1, 1, 1}}}, "b",
         "Standard exception: the call needs more than 2^63 bytes of memory\n"},
    };
    for (const auto& c : cases) {
        memory_plan plan(c.limit);
        stdout_capture capture;
        std::string refused = "(counted)";
        try {
            for (const array& a : c.arrays)
                plan.add(a.message, a.size, {a.counts[0], a.counts[1], a.counts[2]});
        } catch (const allocation_error& e) {
            refused = e.what();
        }
        EXPECT_EQ(capture.finish(), c.report) << c.name;
        EXPECT_EQ(refused, c.refused ? c.refused : "(counted)") << c.name;
        if (c.refused == nullptr) {
            EXPECT_EQ(plan.total(), c.limit) << c.name;
        }
    }
}

#if defined(__linux__)
// The limit is the memory the kernel reports, read here from its file.
TEST(MemoryPlan, PhysicalMemoryIsTheKernelsMemTotal)
{
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    ASSERT_NE(f, nullptr);
    long long kib = 0;
    ASSERT_EQ(std::fscanf(f, "MemTotal: %lld kB", &kib), 1);
    std::fclose(f);
    EXPECT_EQ(physical_memory(), kib * 1024);
}
#endif
