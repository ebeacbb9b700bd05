program p;
begin
  /* open *
