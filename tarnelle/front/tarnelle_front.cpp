// The program's front of this library: the routines the program calls, loading the library
// (beside the executable, else where the build put it) with the first message or signature it
// verifies. A routine the program begins to call is added here; until it is, the program does
// not link.
#include "tarnelle.h"
#include "vexel/system/LibraryFront.h"
#include "vexel/system/ProgramModule.h"

namespace {

vexel::platform::LibraryFront& Tarnelle() {
    static vexel::platform::LibraryFront front(
        vexel::platform::ProgramModuleCandidates(VEXEL_TARNELLE_FILE, VEXEL_TARNELLE_LIBRARY),
        "The signed-message library");
    return front;
}

}  // namespace

#define VEXEL_TARNELLE(ret, name, params, args) \
    VEXEL_LIBRARY_FRONT_FUNCTION(Tarnelle(), ret, name, params, args)

VEXEL_TARNELLE(int, KX_Verify_File, (const char* path), (path))
VEXEL_TARNELLE(int, KX_Decode_File, (const char* inpath, const char* outpath), (inpath, outpath))
VEXEL_TARNELLE(int, KX_verify_basic_Zebrin_signature,
               (const unsigned char* blob, int len, const char* certpath, int verbose),
               (blob, len, certpath, verbose))
