# Writes OUTPUT, the source of BuiltInSiblingPins(), from the SHA-1 of the executables SPEECH
# and GRAPH.
file(SHA1 ${SPEECH} speech)
file(SHA1 ${GRAPH} graph)
string(TOUPPER ${speech} speech)
string(TOUPPER ${graph} graph)
file(WRITE ${OUTPUT}.new "#include \"SiblingPrograms.h\"

namespace vexel::payload {

SiblingPins BuiltInSiblingPins() { return {\"${speech}\", \"${graph}\"}; }

}  // namespace vexel::payload
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
