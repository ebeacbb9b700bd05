program p;
type TPoint = class
  X: Integer;
  FTitle: String;
  procedure SetTitle(Value: String);
  property Title: String read FTitle write SetTitle;
end;
type TPoint3 = class(TPoint)
  Z: Integer;
end;
type TSegment = class
  A: TPoint;
  B: TPoint3;
  N: Integer;
end;

procedure TPoint.SetTitle(Value: String);
begin
  FTitle := '<' + Value + '>';
end;

var seg, bare: TSegment; i: Integer;
begin
  seg := New('TSegment');
  seg.A := New('TPoint');
  seg.B := New('TPoint3');
  seg.A.X := 1;
  seg.B.X := 2;
  seg.B.Z := 3;
  for i := 1 to 3 do
  begin
    seg.B.X := seg.B.X * 2;
    seg.B.Z := seg.B.X + seg.B.Z;
    seg.A.X := 1 + seg.A.X;
  end;
  Print(seg.B.X);
  Print(seg.B.Z);
  Print(seg.A.X);
  seg.A.Title := 'a';
  seg.A.Title := seg.A.Title + seg.A.FTitle;
  Print(seg.A.Title);
  seg.N := seg.A.X + seg.B.X;
  seg.A.X := seg.N;
  Print(seg.A.X);
  seg.B.FTitle := 'b';
  seg.B.FTitle := seg.B.FTitle + seg.A.FTitle;
  Print(seg.B.FTitle);
  bare := New('TSegment');
  Print(bare.A.X);
end.
