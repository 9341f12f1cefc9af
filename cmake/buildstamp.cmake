# Writes the build stamp (local date and time of this build) to OUT.
string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S")
file(WRITE "${OUT}" "extern const char marlow2BuildStamp[];\nconst char marlow2BuildStamp[] = \"${stamp}\";\n")
