// What the benchmarks of a program against a durable copy of its files
// share: one pair of runs per repetition, 21 repetitions, their mean, median
// and spread reported, with the copy's time and the ratio as counters.
#ifndef BENCH_AGAINST_COPY_H
#define BENCH_AGAINST_COPY_H

#include "testkit.h"

#include <benchmark/benchmark.h>
#include <string>

// BENCHMARK(f)->Apply(against_copy);
inline void against_copy(benchmark::internal::Benchmark *b)
{
	b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true);
}

// After the loop: the seconds of the program and of the copy, summed over
// the iterations, and what was copied.
inline void report_against_copy(benchmark::State &state, double program, double copy, long records, long bytes)
{
	state.counters["copy_ms"] = benchmark::Counter(1000 * copy, benchmark::Counter::kAvgIterations);
	state.counters["ratio"] = program / copy;
	state.SetLabel(std::to_string(records) + " records, " + std::to_string(bytes) + " bytes");
}

// The whole of main(): takes Google Benchmark's options, has fill put the
// benchmark's files into a fresh temporary tree, whose folder goes to root,
// and runs the benchmarks there.
inline int run_in_tree(int argc, char **argv, std::string &root, void (*fill)(const tmptree &t))
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	tmptree t;
	fill(t);
	root = t.root;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}

#endif
