/*
 * Flips a batch of files on several threads. PlanBatch fixes each file's request or refusal in
 * input order. Each thread then takes the next unclaimed index, carries it out, reports it to the
 * progress display and raises the shared highest failure status, which is returned once all
 * threads are done.
 */
#include "batch_flip.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "batch_plan.h"
#include "exit_status.h"
#include "parallel_work.h"
#include "progress_display.h"
#include "quoted_name.h"
#include "standard_streams.h"

namespace {

FlipOutcome Carry(const PlannedFlip& planned) {
    // A refusal from planning is reported as it is; an exception from the flip is reported as a
    // read failure of the input.
    if (planned.refusal) return {planned.refusal, 0, ""};
    try {
        return FlipOneFile(planned.request);
    } catch (const std::exception&) {
        return {ReportFailure(Failure::CannotRead, QuoteName(planned.request.inputPath)), 0, ""};
    }
}

void RaiseTo(std::atomic<int>& highest, int value) {
    int seen = highest.load();
    while (value > seen && !highest.compare_exchange_weak(seen, value)) {}
}

}  // namespace

int FlipBatch(const BatchRequest& request) {
    const FlipRequest settings{"", "", request.direction, request.allowance, request.refuseCutShort};
    const std::vector<PlannedFlip> plan = PlanBatch(request.inputPaths, request.outputFolder, settings);
    ProgressDisplay progress(plan.size(), plan.size() > 1 && StandardErrorIsTerminal());
    std::atomic<std::size_t> nextFile{0};
    std::atomic<int> highestStatus{kExitWritten};
    RunOnThreads(static_cast<unsigned>(std::min<std::size_t>(request.jobs, plan.size())), [&] {
        // Each index is claimed by exactly one thread.
        for (std::size_t index = nextFile++; index < plan.size(); index = nextFile++) {
            const FlipOutcome outcome = Carry(plan[index]);
            if (outcome.failure) RaiseTo(highestStatus, outcome.failure->exitStatus);
            progress.FileDone(outcome.inputBytes, outcome.failure ? outcome.failure->message : outcome.warning);
        }
    });
    progress.Finish();
    return highestStatus.load();
}
