program p;
type
  TBase = class
    FTotal: Integer;
  end;
  TCounter = class(TBase)
    FCount: Integer;
    procedure Inc;
  end;

procedure TCounter.Inc;
begin
  FCount := FCount + 1;
  FTotal := FTotal + 10;
end;

var c, d: TCounter; i: Integer;
begin
  c := New('TCounter');
  c.FCount := 0;
  c.FTotal := 0;
  d := New('TCounter');
  d.FCount := 100;
  d.FTotal := 0;
  for i := 1 to 3 do
  begin
    c.Inc;
    d.Inc;
  end;
  Print(c.FCount);
  Print(c.FTotal);
  Print(d.FCount);
  Print(d.FTotal);
  { Each object was found alive again and again; once one is freed, a call
    on it must see nil, and the other one still works. }
  Free(c);
  d.Inc;
  Print(d.FCount);
  Print(d.FTotal);
  c.Inc;
end.
