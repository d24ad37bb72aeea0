#pragma once

#include "BenchContext.hpp"
#include "Figure.hpp"
#include "LoadedProgram.hpp"

// Each measured operation of the program against its floor, one file each.
namespace tambrel::bench {

Figure measureCompileRun(const BenchContext& context, LoadedProgram& program);
Figure measureStreamCollection(const BenchContext& context);
Figure measureResultView(const BenchContext& context, LoadedProgram& program);
Figure measureDocumentLoad(const BenchContext& context, LoadedProgram& program);
Figure measureDocumentSave(const BenchContext& context, LoadedProgram& program);
Figure measureStartUp(const BenchContext& context);
Figure measureOutputMemory(const BenchContext& context);
Figure measureLargeOutput(const BenchContext& context);

}  // namespace tambrel::bench
