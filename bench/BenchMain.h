#pragma once

// The main function of a benchmark program: Google Benchmark inside a Qt application.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#define QUOLVA_BENCHMARK_MAIN()                                                                              \
    int main(int argc, char** argv) {                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        benchmark::Initialize(&argc, argv);                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
