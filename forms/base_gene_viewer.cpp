#include "forms/base_gene.h"

namespace vel {

// Placeholder until the viewer search, update check and call are in.
bool TfrmBaseGene::RunReportLocally(const std::string&, const std::string&, const std::string&, int,
                                    const Variant&, const std::string&, const std::string&,
                                    const std::string&, const std::string&, const std::string&,
                                    const std::string&) {
    return false;
}

}  // namespace vel
