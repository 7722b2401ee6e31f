#pragma once

// The outputs of a job of many photos: its report, its results file and its
// workbook.  Each photo is opened the usual way, one at a time, and what its
// outputs need is taken from it while it is open (TakeJobPhoto); the photo
// can be closed before the next is opened.  The writers write under a
// temporary name beside the target and rename it into place, as every
// export does, and throw std::runtime_error with the user's message.

#include "image/photo.h"
#include "measure/model.h"
#include "output/report/job_report.h"
#include "base/app_settings.h"
#include "shell/job.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace kvx {

// What the job's outputs need of one open photo: doc as opened, work the
// photo as shown, workFolder the folder of its working files (for its other
// settings).  forReport takes what only the report draws: the photo reduced
// for its page and its detailed pages (the camera read from the photo's
// file again); the results file and the workbook need neither, and a run
// that writes no report spends a quarter of each photo's time on them.
// Throws WorkFileReadError when another setting's working file is damaged.
JobReportPhoto TakeJobPhoto(const std::string& title, const Document& doc, const Photo& work,
                            const std::filesystem::path& workFolder, bool forReport = true);

// What the job's outputs need of every photo of job, each opened the usual
// way in a folder of its own under scratch (removed once taken), up to
// workers at once (0: one a processor); the outputs are the same for any
// number.  photos in the job's order, without those that failed; failures
// and notes by the photo's index (empty when none).  forReport as for
// TakeJobPhoto.
struct TakenJobPhotos {
    std::vector<JobReportPhoto> photos;
    std::vector<std::string> failures;
    std::vector<std::string> notes;
};
TakenJobPhotos TakeJobPhotos(const Job& job, const TAppSettings& settings, const std::filesystem::path& profiles,
                             const std::filesystem::path& scratch, std::size_t workers, bool forReport);

// The workbook's words in the interface's language.
WorkbookTexts JobWorkbookTexts();

void WriteJobWorkbook(const QString& path, const std::vector<JobReportPhoto>& photos, const TAppSettings& settings);
void WriteJobResultsTable(const QString& path, const std::vector<JobReportPhoto>& photos, const TAppSettings& settings);
// The job's name heads the summary page, dated today.
void WriteJobReportFile(const QString& path, const std::vector<JobReportPhoto>& photos, const std::string& jobName,
                        const TAppSettings& settings, int& process);

} // namespace kvx
