// The shared routines of the program in one include.
#pragma once

#include "FileRoutines.h"
#include "InternetCheck.h"
#include "PageRoutines.h"
#include "Scrambler.h"
#include "SystemRoutines.h"
#include "TextRoutines.h"
#include "UrlRoutines.h"
#include "VersionRoutines.h"
