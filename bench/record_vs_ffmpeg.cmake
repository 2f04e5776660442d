# The engine side of bench/record_vs_ffmpeg.
add_executable(bench_record record_vs_ffmpeg_engine.cpp)
target_link_libraries(bench_record PRIVATE tavrisk_engine)
