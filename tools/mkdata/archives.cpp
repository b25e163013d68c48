// The game's four main archives, each with a note of what set it belongs to.
#include "common/cp866.h"
#include "tools/mkdata/mkdata.h"

void Mk_Archives(MkData& data) {
    // Every main archive exists even before other steps fill it: the game mounts all four.
    for (const char* name : {"KUV0.SFS", "KUV1.SFS", "KUV2.SFS", "KUVR.SFS"}) {
        Mk_AddText(data, name, std::string("Data\\") + name + ".txt",
                   std::string("K.U.V. sample data set: ") + name + "\r\n");
    }
    Mk_AddText(data, "KUVR.SFS", "Data\\Language.txt", Cp866_FromUtf8("Русский\r\n"));
}
