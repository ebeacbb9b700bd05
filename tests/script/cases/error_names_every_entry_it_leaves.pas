program p;

procedure Inner;
begin
  Raise('deep');
end;

procedure Outer;
begin
  Print('outer');
  Inner;
end;

begin
  Outer;
end.
