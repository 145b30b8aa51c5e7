# Text fields and host folder texts from any bytes.
hosttools_fuzzer(hostrec_fields_fuzzer SOURCES hostrec_fields.cc LIBS hostrec)
